/*
 * Tests how the SVG parser resolves gradient paints: stop order and colour, linear and radial
 * geometry, what an xlink:href passes on, how unresolved or overlong references leave a shape
 * unpainted, and the document-wide bound on copied stops. Each test parses markup through
 * parseInView and inspects the shapes' paints; unitPoint and stopsOf turn a gradient into values
 * the assertions can compare.
 */
#include "renderer/svg/SvgParser.h"
#include "tests/renderer/svg/SvgTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Where an output point lies in the gradient's unit space.
Point unitPoint(const SVGGradient& g, Point p)
{
  Point out;
  // The tests expect g.xform to take an output point into gradient space: a linear gradient's
  // start to y 0 and its end to y 1, a radial one's centre to the origin and its radius to 1.
  svgTransformPoint(&out.x, &out.y, p.x, p.y, g.xform);
  return out;
}

std::vector<std::pair<uint32_t, float>> stopsOf(const SVGGradient& g)
{
  std::vector<std::pair<uint32_t, float>> out;
  // Pairs are kept in stored order, so comparing two lists also checks the order of the stops.
  for (int i = 0; i < g.nstops; ++i)
    out.emplace_back(g.stops[i].color, g.stops[i].offset);
  return out;
}

TEST(SvgGradients, StopsAreSortedAndEqualOffsetsKeepDocumentOrder)
{
  SvgImagePtr image = parseInView(
    "<stop offset=\"0.5\" stop-color=\"white\"/>"  // before any gradient: ignored
    "<defs><linearGradient id=\"g\">"
    "<stop offset=\"1\" stop-color=\"blue\"/>"
    "<stop offset=\"50%\" stop-color=\"red\" stop-opacity=\"0.5\"/>"
    "<stop offset=\"0.5\" style=\"stop-color: #0f0\"/>"
    "<stop offset=\"0\"/>"
    "</linearGradient></defs>"
    "<rect width=\"10\" height=\"10\" fill=\"url(#g)\"/>");
  const SVGShape& shape = *image->shapes;
  ASSERT_EQ(shape.fill.type, kSVGPaintLinearGradient);
  // Red at stop-opacity 0.5 is 0x7F0000FF and blue is 0xFFFF0000, so alpha is the top byte and red
  // the low one. A stop with no colour is opaque black, "50%" reads as 0.5, and red stays ahead of
  // green at the equal offset.
  const std::vector<std::pair<uint32_t, float>> expected = {
    {0xFF000000, 0}, {0x7F0000FF, 0.5f}, {0xFF00FF00, 0.5f}, {0xFFFF0000, 1}};
  EXPECT_EQ(stopsOf(*shape.fill.gradient), expected);
}

TEST(SvgGradients, LinearGeometryInTheObjectBox)
{
  const struct
  {
    const char* attributes;
    Point start, end;  // output points at gradient positions 0 and 1
  } cases[] = {
    {"", {10, 20}, {50, 20}},         // the box's left and right edges
    {"x2=\"1\"", {10, 20}, {1, 20}},  // plain numbers are user units
    {"x1=\"0%\" y1=\"0%\" x2=\"0%\" y2=\"100%\"", {10, 20}, {10, 40}},
    {"gradientUnits=\"userSpaceOnUse\" x1=\"0\" x2=\"100%\"", {0, 0}, {100, 0}},
    {"gradientTransform=\"translate(5 0)\"", {15, 20}, {55, 20}},
  };
  // Only y is checked, since the axis runs along unit-space y. With the 40 by 20 box at (10, 20),
  // the default runs from (10, 20) to (50, 20), and translate(5 0) moves both ends 5 to the right.
  for (const auto& c : cases)
  {
    SvgImagePtr image = parseInView(std::string("<linearGradient id=\"g\" ") + c.attributes +
                                    "><stop offset=\"0\"/></linearGradient>"
                                    "<rect x=\"10\" y=\"20\" width=\"40\" height=\"20\" fill=\"url(g)\"/>");
    const SVGGradient& g = *image->shapes->fill.gradient;
    EXPECT_NEAR(unitPoint(g, c.start).y, 0, 1e-4) << c.attributes;
    EXPECT_NEAR(unitPoint(g, c.end).y, 1, 1e-4) << c.attributes;
  }
}

TEST(SvgGradients, RadialGeometryAndSpread)
{
  SvgImagePtr image = parseInView(
    "<radialGradient id=\"r\" spreadMethod=\"reflect\" fx=\"2\"><stop offset=\"0\"/></radialGradient>"
    "<g transform=\"translate(100 0)\"><rect width=\"20\" height=\"20\" stroke=\"url(#r)\"/></g>");
  const SVGShape& shape = *image->shapes;
  ASSERT_EQ(shape.stroke.type, kSVGPaintRadialGradient);
  const SVGGradient& g = *shape.stroke.gradient;
  EXPECT_EQ(g.spread, kSVGSpreadReflect);
  // The group's translate puts the 20 by 20 box at (100, 0)-(120, 20). Its centre (110, 10) maps
  // to the origin, and (120, 10), half the box width away, maps to x 1.
  const Point centre = unitPoint(g, {110, 10});
  EXPECT_NEAR(centre.x, 0, 1e-4);
  EXPECT_NEAR(centre.y, 0, 1e-4);
  EXPECT_NEAR(unitPoint(g, {120, 10}).x, 1, 1e-4);  // radius 50% of the box
  EXPECT_NEAR(g.fx, 0.2f, 1e-6);
}

TEST(SvgGradients, HrefLendsOnlyTheStops)
{
  SvgImagePtr image = parseInView(
    "<linearGradient id=\"base\" spreadMethod=\"repeat\"><stop offset=\"0.25\" stop-color=\"red\"/></linearGradient>"
    "<radialGradient id=\"ring\" xlink:href=\"#base\"/>"
    "<linearGradient id=\"chain\" xlink:href=\"#ring\"/>"
    "<rect width=\"10\" height=\"10\" fill=\"url(#ring)\" stroke=\"url(#chain)\"/>");
  const SVGShape& shape = *image->shapes;
  ASSERT_EQ(shape.fill.type, kSVGPaintRadialGradient);
  // ring takes base's stop but not its repeat spread, and chain reaches the stop through two links
  // while keeping its own linear type.
  EXPECT_EQ(shape.fill.gradient->spread, kSVGSpreadPad);
  EXPECT_EQ(stopsOf(*shape.fill.gradient), (std::vector<std::pair<uint32_t, float>>{{0xFF0000FF, 0.25f}}));
  ASSERT_EQ(shape.stroke.type, kSVGPaintLinearGradient);
  EXPECT_EQ(shape.stroke.gradient->nstops, 1);
}

TEST(SvgGradients, UnresolvedReferencesPaintNothingButKeepTheShape)
{
  // Each fill yields no stops: an unknown id, a two-gradient cycle, an empty href, a self link, or
  // an empty url, which the id-less gradient with a stop must not answer.
  for (const char* fill : {"url(#missing)", "url(#a)", "url(#empty)", "url(#self)", "url()"})
  {
    SvgImagePtr image = parseInView(
      std::string("<linearGradient id=\"a\" xlink:href=\"#b\"/><linearGradient id=\"b\" xlink:href=\"#a\"/>"
                  "<linearGradient id=\"empty\" xlink:href=\"\"/><linearGradient id=\"self\" xlink:href=\"#self\"/>"
                  "<linearGradient><stop offset=\"0\"/></linearGradient>"
                  "<rect width=\"10\" height=\"10\" fill=\"") +
      fill + "\"/>");
    ASSERT_NE(image->shapes, nullptr) << fill;
    EXPECT_EQ(image->shapes->fill.type, kSVGPaintNone) << fill;
  }
  // Chains far longer than documents use are cut as well.
  std::string chain = "<linearGradient id=\"g100\"><stop offset=\"0\"/></linearGradient>";
  for (int i = 0; i < 100; ++i)
  {
    chain += "<linearGradient id=\"g" + std::to_string(i) + "\" xlink:href=\"#g" + std::to_string(i + 1) + "\"/>";
  }
  // From g0 the stops lie 100 links away and the paint is dropped; from g90 only 10, and it
  // resolves.
  EXPECT_EQ(parseInView(chain + "<rect width=\"1\" height=\"1\" fill=\"url(#g0)\"/>")->shapes->fill.type,
            kSVGPaintNone);
  EXPECT_EQ(parseInView(chain + "<rect width=\"1\" height=\"1\" fill=\"url(#g90)\"/>")->shapes->fill.type,
            kSVGPaintLinearGradient);
}

TEST(SvgGradients, GradientAttributesDoNotStyleTheShapes)
{
  SvgImagePtr image = parseInView(
    "<linearGradient id=\"g\" opacity=\"0.5\" transform=\"scale(3)\">"
    "<stop offset=\"0\" style=\"stop-color:red; fill:blue\" stroke=\"red\"/></linearGradient>"
    "<rect width=\"10\" height=\"10\"/>");
  const SVGShape& shape = *image->shapes;
  // The gradient's opacity and transform and the stop's fill and stroke must not reach the rect. A
  // scale(3) would have made its right edge 30.
  EXPECT_FLOAT_EQ(shape.opacity, 1);
  EXPECT_EQ(shape.fill.color, 0xFF000000u);
  EXPECT_EQ(shape.stroke.type, kSVGPaintNone);
  EXPECT_FLOAT_EQ(shape.bounds[2], 10);
}

// Each paint holds a copy of its gradient's stops, up to 2^20 stops in all the paints of a document:
// a gradient of 1024 stops fills and strokes 512 shapes whole, and the paints past them are left
// unpainted rather than let a few hundred kilobytes of text take gigabytes.
TEST(SvgGradients, StopsCopiedIntoPaintsAreBoundedPerDocument)
{
  std::string body = "<linearGradient id=\"g\">";
  for (int i = 0; i < 1024; ++i)
  {
    // Offsets run from 0 to 0.1023 and colours alternate black and blue, so stop 1023 is blue.
    body += "<stop offset=\"" + std::to_string(i) + "e-4\" stop-color=\"#0000" + (i % 2 ? "ff" : "00") + "\"/>";
  }
  body += "</linearGradient>";
  // 1024 paints of 1024 stops make exactly 2^20, which is 512 shapes; the 513th is the first past
  // the bound.
  for (int i = 0; i < 513; ++i)
  {
    body += "<rect width=\"10\" height=\"10\" fill=\"url(#g)\" stroke=\"url(#g)\"/>";
  }
  SvgImagePtr image = parseInView(body);
  const std::vector<const SVGShape*> shapes = shapesOf(*image);
  ASSERT_EQ(shapes.size(), 513u);
  const SVGGradient& first = *shapes[0]->fill.gradient;
  ASSERT_EQ(first.nstops, 1024);
  EXPECT_EQ(first.stops[1023].color, 0xFFFF0000u);
  EXPECT_FLOAT_EQ(first.stops[1023].offset, 0.1023f);
  for (size_t i = 0; i < 512; ++i)
  {
    for (const SVGPaint* paint : {&shapes[i]->fill, &shapes[i]->stroke})
    {
      ASSERT_EQ(paint->type, kSVGPaintLinearGradient) << "shape " << i;
      EXPECT_EQ(stopsOf(*paint->gradient), stopsOf(first)) << "shape " << i;
    }
  }
  EXPECT_EQ(shapes[512]->fill.type, kSVGPaintNone);
  EXPECT_EQ(shapes[512]->stroke.type, kSVGPaintNone);
}

}  // namespace
