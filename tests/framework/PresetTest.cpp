/*
 * Tests preset slots, the in-memory bank, .fxp and .fxb files and source dumps against a
 * two-parameter plug-in. PresetPlugin fixes the parameters. Bytes builds the exact bytes a file
 * should hold, so a saved file can be compared whole. TempFolder, ReadAll and WriteAll move those
 * bytes through disk, and the damaged-file test uses them to plant altered copies. Most tests save
 * or fill from one plug-in and load into a fresh one, so a value matches only if it passed through
 * the format; failed loads are checked to leave parameters, names, filled flags and the
 * notification count unchanged.
 */
#include "TestPlugin.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using iplug::IPlugAPIBase;
using iplug::IPluginConfig;

namespace {

// Two parameters: "Gain" -10..10 set to 5 (normalised 0.75) and "On" (true).
class PresetPlugin : public IPlugAPIBase
{
public:
  // Runs as the AU API over the shared test config, with nPresets slots; chunks picks between the
  // chunk form and the parameter form of the files and bank.
  PresetPlugin(int nPresets, bool chunks) : IPlugAPIBase(Config(nPresets, chunks), iplug::kAPIAU)
  {
    // With range -10..10, the default 5 normalises to (5 + 10) / 20 = 0.75, the float that
    // parameter-form files hold for it.
    GetParam(0)->DefineDouble("Gain", 5.0, -10.0, 10.0, 0.1);
    GetParam(1)->DefineBool("On", true);
  }
  // Counts host notifications, so a test can check that a good load reports once and a rejected
  // file reports nothing.
  int presetsChanged = 0;
  void NotifyHostPresetChanged() override { ++presetsChanged; }

private:
  // Changes only the slot count and chunk flag of the shared config, which already fixes the two
  // parameters.
  static IPluginConfig Config(int nPresets, bool chunks)
  {
    IPluginConfig config = testing_support::TestConfig(2);
    config.nPresets = nPresets;
    config.plugDoesChunks = chunks;
    return config;
  }
};

// Appends expected file bytes; each builder returns *this, so a chain of calls reads in file
// order.
class Bytes
{
public:
  Bytes& Tag(const char* tag)
  {
    for (int i = 0; i < 4; ++i)
      bytes.push_back(static_cast<uint8_t>(tag[i]));
    return *this;
  }
  // Most significant byte first: 24 gives 00 00 00 18.
  Bytes& BE(uint32_t v)
  {
    for (int shift = 24; shift >= 0; shift -= 8)
      bytes.push_back(static_cast<uint8_t>(v >> shift));
    return *this;
  }
  // Stores the float's bit pattern big-endian, as parameter-form files hold normalised values.
  Bytes& Float(float f)
  {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return BE(v);
  }
  Bytes& Raw(const void* data, size_t n)
  {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + n);
    return *this;
  }
  Bytes& Zeros(size_t n)
  {
    bytes.insert(bytes.end(), n, 0);
    return *this;
  }
  // Fixed 28-byte name field: the name, then zero padding to 28; the name must be at most 28
  // bytes.
  Bytes& Name28(const std::string& name)
  {
    Raw(name.data(), name.size());
    return Zeros(28 - name.size());
  }
  // Host byte order, unlike BE; chunk blocks store their version, counts and name lengths this
  // way.
  Bytes& LE(int32_t v) { return Raw(&v, 4); }
  // Raw host-order doubles: the gain and On values as a state chunk holds them.
  Bytes& Doubles(double a, double b)
  {
    Raw(&a, 8);
    return Raw(&b, 8);
  }
  // The start every file and program shares.
  Bytes& Start(uint32_t byteSize, const char* magic, uint32_t version)
  {
    // In order: chunk tag, byte size, form magic, form version, the plug-in id tag, then the value
    // 3130; parameter-form files write 0 as the size.
    return Tag("CcnK").BE(byteSize).Tag(magic).BE(version).Tag("ZV65").BE(3130);
  }
  std::vector<uint8_t> bytes;
};

// Creates a fresh uniquely named directory under /tmp and removes it with everything in it on
// destruction, so a test's files go when the test ends.
class TempFolder
{
public:
  TempFolder()
  {
    char pattern[] = "/tmp/vantorelix-presets-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempFolder() { std::filesystem::remove_all(path); }
  // Only joins the name to the folder; the file is created by whoever writes it.
  std::string File(const char* name) const { return (path / name).string(); }
  std::filesystem::path path;
};

// A file that cannot be opened yields an empty vector.
std::vector<uint8_t> ReadAll(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // caller loads the file.
  std::ofstream(path, std::ios::binary)
    .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(Presets, EmptySlotsBecomeNumberedUserPresets)
{
  PresetPlugin plugin(4, false);
  plugin.GetPreset(0)->SetName("my user preset");
  plugin.GetPreset(1)->SetName("user preset 1");
  // Slot 3 was never filled, so loading it stores the current state there and names it after its
  // index.
  ASSERT_TRUE(plugin.LoadPresetSlot(3));
  EXPECT_STREQ(plugin.PresetSlotNameCopy(3).Get(), "user preset 3");
  EXPECT_EQ(plugin.GetCurrentPresetIdx(), 3);
  // 16 bytes: the two parameter values as doubles.
  EXPECT_EQ(plugin.GetPreset(3)->mChunk.Size(), 16);
  // Index 9 is past the four slots: an empty name and a failed load.
  EXPECT_STREQ(plugin.PresetSlotNameCopy(9).Get(), "");
  EXPECT_FALSE(plugin.LoadPresetSlot(9));
  EXPECT_TRUE(plugin.LoadPresetSlotByName("user preset 3"));
  EXPECT_FALSE(plugin.LoadPresetSlotByName(""));

  // Naming slots 0 and 1 did not fill them, so only slot 3, filled by the load, is kept.
  plugin.DropEmptyPresetSlots();
  EXPECT_EQ(plugin.NPresets(), 1);

  // An empty slot that still holds earlier bytes, as a bank that empties a slot leaves it, holds
  // only the current state once filled.
  PresetPlugin emptied(1, false);
  emptied.GetPreset(0)->mChunk.PutStr("earlier state");
  // The 16 bytes of state replace the earlier string rather than follow it.
  ASSERT_TRUE(emptied.LoadPresetSlot(0));
  EXPECT_EQ(emptied.GetPreset(0)->mChunk.Size(), 16);
}

TEST(Presets, Builders)
{
  PresetPlugin plugin(5, false);
  // Builders fill unfilled slots in call order, 0 to 4; the sixth call finds all five full and
  // changes nothing, so slot 4 keeps "two".
  plugin.MakePresetFromNamedParams("named", {});
  plugin.MakePreset("values", {-2.0, 0.0});
  // Index 7 names no parameter and is passed over, so gain keeps its default 5.
  plugin.MakePresetFromNamedParams("pairs", {{1, 0.0}, {7, 3.0}});
  const char* blob = "AQID";  // bytes 1, 2, 3
  plugin.MakePresetFromBlob("three", blob, 3);
  plugin.MakePresetFromBlob("two", blob, 2);
  plugin.MakePresetFromBlob("no slot left", blob, 5);

  // Reads a slot's first 16 bytes as the two parameter doubles.
  const auto doubles = [&](int slot) {
    std::vector<double> v(2);
    std::memcpy(v.data(), plugin.GetPreset(slot)->mChunk.GetData(), 16);
    return v;
  };
  // An empty list stores the defaults: gain 5, On 1.
  EXPECT_EQ(doubles(0), (std::vector<double>{5.0, 1.0}));
  EXPECT_EQ(doubles(1), (std::vector<double>{-2.0, 0.0}));
  EXPECT_EQ(doubles(2), (std::vector<double>{5.0, 0.0}));
  const ByteChunk& three = plugin.GetPreset(3)->mChunk;
  ASSERT_EQ(three.Size(), 3);
  EXPECT_EQ(three.GetData()[2], 3);
  ASSERT_EQ(plugin.GetPreset(4)->mChunk.Size(), 2);
  EXPECT_STREQ(plugin.PresetSlotNameCopy(4).Get(), "two");

  PresetPlugin padded(1, false);
  // Asking for 5 bytes from a 3-byte blob gives a 5-byte chunk; the bytes past the blob are zero.
  padded.MakePresetFromBlob("five", blob, 5);
  const ByteChunk& five = padded.GetPreset(0)->mChunk;
  ASSERT_EQ(five.Size(), 5);
  EXPECT_EQ(five.GetData()[2], 3);
  EXPECT_EQ(five.GetData()[4], 0);
}

TEST(Presets, BankRoundTripAndShortBank)
{
  PresetPlugin plugin(3, true);
  plugin.GetPreset(0)->SetName("first");
  plugin.GetParam(0)->Set(-4.0);
  plugin.LoadPresetSlot(1);  // becomes "user preset 1" with the current state
  ByteChunk bank;
  ASSERT_TRUE(plugin.WritePresetBank(bank));
  // Each record is a 4-byte length, the name and a one-byte filled flag: 10 + 18 + 10 = 38 bytes,
  // plus 16 bytes of state for slot 1, the only filled slot, makes 54.
  const int nameRecords = (4 + 5 + 1) + (4 + 13 + 1) + (4 + 5 + 1);
  EXPECT_EQ(bank.Size(), nameRecords + 16);

  PresetPlugin other(3, true);
  other.LoadPresetSlot(1);  // restored after the read: an unfilled current slot would be filled
  // Returns the position just past the bank, here its whole size.
  EXPECT_EQ(other.ReadPresetBank(bank, 0), bank.Size());
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_STREQ(other.PresetSlotNameCopy(i).Get(), plugin.PresetSlotNameCopy(i).Get());
    EXPECT_EQ(other.GetPreset(i)->mInitialized, plugin.GetPreset(i)->mInitialized);
  }
  // Slot 1 held gain -4 when written, and the reader ends on slot 1.
  EXPECT_EQ(other.GetParam(0)->Value(), -4.0);

  // A name in an 8-bit character set is read as Latin-1, as from a preset file, and stays the
  // same through every later save and load.
  ByteChunk latin;
  const uint8_t unfilled = 0;
  // Two unfilled records, each a string then a zero flag; the lone 0xE9 byte is not valid UTF-8.
  for (const char* name : {"Caf\xe9", "other"})
  {
    latin.PutStr(name);
    latin.Put(&unfilled);
  }
  PresetPlugin reread(2, true);
  reread.LoadPresetSlot(1);  // the current slot, filled when the read ends
  ASSERT_EQ(reread.ReadPresetBank(latin, 0), latin.Size());
  // The Latin-1 byte 0xE9 becomes its two-byte UTF-8 form.
  EXPECT_STREQ(reread.PresetSlotNameCopy(0).Get(), "Caf\xc3\xa9");
  // Saved names are already UTF-8, so later reads convert nothing and the name keeps its bytes.
  for (int round = 0; round < 2; ++round)
  {
    ByteChunk saved;
    ASSERT_TRUE(reread.WritePresetBank(saved));
    ASSERT_EQ(reread.ReadPresetBank(saved, 0), saved.Size());
    EXPECT_STREQ(reread.PresetSlotNameCopy(0).Get(), "Caf\xc3\xa9");
  }

  ByteChunk cut;
  // 16 bytes: the whole 10-byte first record, then the second record's 4-byte length and 2 of its
  // name bytes.
  cut.PutBytes(bank.GetData(), 10 + 6);  // ends inside the second name
  PresetPlugin third(3, true);
  third.LoadPresetSlot(1);
  // Slot 1 took gain 5 when loaded; setting 8 afterwards means the restored 5 can only have come
  // from the slot.
  third.GetParam(0)->Set(8.0);
  EXPECT_EQ(third.ReadPresetBank(cut, 0), -1);
  EXPECT_STREQ(third.PresetSlotNameCopy(1).Get(), "first");
  EXPECT_EQ(third.GetParam(0)->Value(), 5.0);  // the current slot is restored all the same
}

TEST(Presets, FxpBothFormsMatchTheirLayout)
{
  TempFolder folder;
  for (bool chunks : {false, true})
  {
    SCOPED_TRACE(chunks ? "chunk form" : "parameter form");
    PresetPlugin plugin(1, chunks);
    // 40 characters, more than the 28-byte name field can hold.
    plugin.GetPreset(0)->SetName("A preset name of forty characters, long.");
    const std::string path = folder.File("preset.fxp");
    ASSERT_TRUE(plugin.SavePresetAsFxp(path.c_str()));

    Bytes expected;
    if (chunks)
    {
      Bytes block;
      // 24 bytes: tag, a 4-byte host-order value and two doubles, the same 24 written as the block
      // length before it.
      block.Tag("tffp").LE(65536).Doubles(5.0, 1.0);
      // Name28 receives the first 27 characters, so the field ends in one zero byte.
      expected.Start(24 + 60, "FPCh", 1)
        .BE(2)
        .Name28("A preset name of forty char")
        .BE(24)
        .Raw(block.bytes.data(), block.bytes.size());
    }
    else
    {
      // Parameter values are stored normalised: gain 0.75 and On 1.0.
      expected.Start(0, "FxCk", 1).BE(2).Name28("A preset name of forty char").Float(0.75f).Float(1.0f);
    }
    EXPECT_EQ(ReadAll(path), expected.bytes);

    PresetPlugin reader(1, chunks);
    // Values unlike the file's, so the checks below show the load set them.
    reader.GetParam(0)->Set(-1.0);
    reader.GetParam(1)->Set(0.0);
    ASSERT_TRUE(reader.LoadPresetFromFxp(path.c_str()));
    EXPECT_DOUBLE_EQ(reader.GetParam(0)->Value(), 5.0);
    EXPECT_EQ(reader.GetParam(1)->Value(), 1.0);
    EXPECT_STREQ(reader.PresetSlotNameCopy(0).Get(), "A preset name of forty char");
    // One load gives exactly one host notification.
    EXPECT_EQ(reader.presetsChanged, 1);
  }
}

// Names are UTF-8 wherever they go: a cut never splits a character, and the 8-bit name of a
// file that is not UTF-8 is read as Latin-1.
TEST(Presets, NamesStayUtf8)
{
  iplug::IPreset preset;
  std::string accents;
  for (int i = 0; i < 300; ++i)
    accents += "\xC3\xA9";
  preset.SetName(accents.c_str());
  // 600 bytes of two-byte characters are cut to 254 bytes, 127 whole characters.
  EXPECT_EQ(std::string(preset.mName), accents.substr(0, 254));

  TempFolder folder;
  const std::string path = folder.File("named.fxp");
  PresetPlugin plugin(1, false);
  // 26 characters plus a two-byte one make 28 bytes; the field keeps 27 and a zero, so the split
  // character is dropped whole.
  plugin.GetPreset(0)->SetName("Twenty-six characters long\xC3\xA9");
  ASSERT_TRUE(plugin.SavePresetAsFxp(path.c_str()));
  std::vector<uint8_t> file = ReadAll(path);
  PresetPlugin reader(1, false);
  ASSERT_TRUE(reader.LoadPresetFromFxp(path.c_str()));
  EXPECT_STREQ(reader.PresetSlotNameCopy(0).Get(), "Twenty-six characters long");

  const char latin1[] = "Caf\xE9";
  // The name field starts at byte 28, after seven 4-byte header fields; sizeof also copies the
  // closing zero.
  std::copy(latin1, latin1 + sizeof latin1, file.begin() + 28);
  WriteAll(path, file);
  ASSERT_TRUE(reader.LoadPresetFromFxp(path.c_str()));
  EXPECT_STREQ(reader.PresetSlotNameCopy(0).Get(), "Caf\xC3\xA9");
}

TEST(Presets, FxbBothFormsMatchTheirLayout)
{
  TempFolder folder;
  for (bool chunks : {false, true})
  {
    SCOPED_TRACE(chunks ? "chunk form" : "parameter form");
    PresetPlugin plugin(2, chunks);
    // Gain 10 normalises to 1.0 and -10 to 0.0; Quiet also turns On off.
    plugin.MakePresetFromNamedParams("Loud", {{0, 10.0}});
    plugin.MakePresetFromNamedParams("Quiet", {{0, -10.0}, {1, 0.0}});
    const std::string path = folder.File("bank.fxb");
    ASSERT_TRUE(plugin.SaveBankAsFxb(path.c_str()));

    Bytes expected;
    if (chunks)
    {
      Bytes block;
      block.Tag("tffp").LE(65536);
      // Per slot: length, name, filled flag 1, then both doubles; Zeros(0) adds nothing. The block
      // is 8 + 25 + 26 = 59 bytes.
      block.LE(4).Raw("Loud", 4).Zeros(0).Raw("\1", 1).Doubles(10.0, 1.0);
      block.LE(5).Raw("Quiet", 5).Raw("\1", 1).Doubles(-10.0, 0.0);
      // The header size is the block's length plus 160, here 219.
      expected.Start(static_cast<uint32_t>(block.bytes.size()) + 160, "FBCh", 2)
        .BE(2)
        .BE(0)
        .Zeros(124)
        .BE(static_cast<uint32_t>(block.bytes.size()))
        .Raw(block.bytes.data(), block.bytes.size());
    }
    else
    {
      // The parameter form is the bank header followed by each program as a complete FxCk preset.
      expected.Start(0, "FxBk", 2).BE(2).BE(0).Zeros(124);
      expected.Start(0, "FxCk", 1).BE(2).Name28("Loud").Float(1.0f).Float(1.0f);
      expected.Start(0, "FxCk", 1).BE(2).Name28("Quiet").Float(0.0f).Float(0.0f);
    }
    EXPECT_EQ(ReadAll(path), expected.bytes);

    PresetPlugin reader(2, chunks);
    ASSERT_TRUE(reader.LoadBankFromFxb(path.c_str()));
    EXPECT_STREQ(reader.PresetSlotNameCopy(1).Get(), "Quiet");
    EXPECT_TRUE(reader.GetPreset(1)->mInitialized);
    // The writer was on slot 0 and the reader ends there too, so slot 0's gain 10 is live.
    EXPECT_EQ(reader.GetCurrentPresetIdx(), 0);
    EXPECT_DOUBLE_EQ(reader.GetParam(0)->Value(), 10.0);  // current program 0 restored
  }
}

TEST(Presets, DamagedOrForeignFilesChangeNothing)
{
  TempFolder folder;
  PresetPlugin source(2, true);
  // Fills slot 0, so both files carry a filled program.
  source.LoadPresetSlot(0);
  const std::string fxp = folder.File("good.fxp"), fxb = folder.File("good.fxb");
  ASSERT_TRUE(source.SavePresetAsFxp(fxp.c_str()));
  ASSERT_TRUE(source.SaveBankAsFxb(fxb.c_str()));

  // Copies a good file, applies one change, writes it under a new name and returns that path.
  const auto variant = [&](const std::string& from, const char* name, auto change) {
    std::vector<uint8_t> bytes = ReadAll(from);
    change(bytes);
    const std::string path = folder.File(name);
    WriteAll(path, bytes);
    return path;
  };
  // Byte 19 is the last byte of the id tag, byte 8 the first of the form magic, and 20 bytes end
  // just after the id.
  const std::string cases[] = {
    variant(fxp, "foreign.fxp", [](auto& b) { b[19] = 'X'; }),  // another plug-in's id
    variant(fxp, "short-state.fxp", [](auto& b) { b.resize(b.size() - 4); }),
    variant(fxp, "header-only.fxp", [](auto& b) { b.resize(20); }),
    variant(fxp, "unknown-form.fxp", [](auto& b) { b[8] = 'Q'; }),
    variant(fxb, "short-bank.fxb", [](auto& b) { b.resize(b.size() - 4); }),
    folder.File("missing.fxp"),
  };
  for (const std::string& path : cases)
  {
    SCOPED_TRACE(path);
    // A fresh plug-in per case, with state unlike the files', so any partial load would show.
    PresetPlugin plugin(2, true);
    plugin.GetPreset(0)->SetName("kept");
    plugin.GetParam(0)->Set(-7.0);
    const bool isBank = path.ends_with(".fxb");
    EXPECT_FALSE(isBank ? plugin.LoadBankFromFxb(path.c_str()) : plugin.LoadPresetFromFxp(path.c_str()));
    EXPECT_EQ(plugin.GetParam(0)->Value(), -7.0);
    EXPECT_STREQ(plugin.PresetSlotNameCopy(0).Get(), "kept");
    EXPECT_FALSE(plugin.GetPreset(1)->mInitialized);
    // A rejected file must not report a preset change to the host.
    EXPECT_EQ(plugin.presetsChanged, 0);
  }

  // A parameter-form file that ends early sets only what it holds.
  PresetPlugin params(1, false);
  const std::string plain = folder.File("plain.fxp");
  params.SavePresetAsFxp(plain.c_str());
  // Drops the last 4 bytes, which hold the On value.
  const std::string cut = variant(plain, "cut.fxp", [](auto& b) { b.resize(b.size() - 4); });
  PresetPlugin reader(1, false);
  reader.GetParam(0)->Set(0.0);
  reader.GetParam(1)->Set(0.0);
  EXPECT_TRUE(reader.LoadPresetFromFxp(cut.c_str()));
  EXPECT_DOUBLE_EQ(reader.GetParam(0)->Value(), 5.0);
  // On was not in the file, so it keeps the 0 set above.
  EXPECT_EQ(reader.GetParam(1)->Value(), 0.0);
}

TEST(Presets, EveryOperationToleratesAnEmptyList)
{
  TempFolder folder;
  PresetPlugin plugin(2, true);
  // No slot was ever filled, so every slot is dropped.
  plugin.DropEmptyPresetSlots();
  ASSERT_EQ(plugin.NPresets(), 0);
  EXPECT_FALSE(plugin.LoadPresetSlot(0));
  plugin.StoreStateInCurrentPreset("x");
  plugin.MakePresetsFromState("x", 2);
  plugin.MakePreset("x", {1.0, 1.0});
  ByteChunk bank;
  EXPECT_TRUE(plugin.WritePresetBank(bank));
  // With no slots the bank writes nothing, and reading it back ends at position 0.
  EXPECT_EQ(bank.Size(), 0);
  EXPECT_EQ(plugin.ReadPresetBank(bank, 0), 0);
  const std::string fxp = folder.File("p.fxp"), fxb = folder.File("b.fxb"), dump = folder.File("d.txt");
  EXPECT_TRUE(plugin.SavePresetAsFxp(fxp.c_str()));
  EXPECT_TRUE(plugin.SaveBankAsFxb(fxb.c_str()));
  EXPECT_TRUE(plugin.LoadPresetFromFxp(fxp.c_str()));
  EXPECT_TRUE(plugin.LoadBankFromFxb(fxb.c_str()));
  plugin.DumpPresetBlobSource(dump.c_str());
  const std::vector<uint8_t> text = ReadAll(dump);
  // The blob dump still writes a call, with an empty name and an empty blob.
  EXPECT_EQ(std::string(text.begin(), text.end()), "MakePresetFromBlob(\"\", \"\", 0);\n");
}

TEST(Presets, SourceDumps)
{
  TempFolder folder;
  PresetPlugin plugin(1, false);
  plugin.MakePresetFromNamedParams("Init", {{0, -2.5}});
  plugin.LoadPresetSlot(0);
  const std::string path = folder.File("preset.txt");
  // All three dumps write to one path and all three lines appear in order, so each dump appends.
  plugin.DumpPresetSource(path.c_str());
  const char* names[] = {"kGain", "kOn"};
  plugin.DumpPresetNamedSource(path.c_str(), names);
  plugin.DumpPresetBlobSource(path.c_str());
  const std::vector<uint8_t> text = ReadAll(path);
  // Doubles print with six decimals and the bool parameter as true; the named form gives the count
  // 2, then the names array paired with values by index.
  EXPECT_EQ(std::string(text.begin(), text.end()),
            "MakePreset(\"Init\", -2.500000, true);\n"
            "  MakePresetFromNamedParams(\"Init\", 2,\n    kGain, -2.500000,\n    kOn, true);\n"
            "MakePresetFromBlob(\"Init\", \"AAAAAAAABMAAAAAAAADwPw==\", 16);\n");
}

}  // namespace
