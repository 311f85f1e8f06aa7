// au-host: plays the host application for a plug-in bundle.
//
//   au-host [--plugin BUNDLE] [--entry] [--host-id ID] [--host-version VERSION] COMMAND
//   COMMAND: info | list-params | list-presets |
//            measure FILE|- [--raw CHANNELS:BITS:RATE[:float|:unsigned][:be]] [--preset NAME|NUMBER]
//                         [--set "NAME=VALUE"]... [--block FRAMES] [--json] [--out OUT.wav]
//                         [--state-in FILE] [--state-out FILE] [--csv OUT.csv] [--log OUT.log] |
//            editor FILE|- --png OUT.png [--click X,Y]... [--size WxH] [--scale S] [measure options] |
//            editor FILE|- --window [measure options]
//   FRAMES: the render block size, 1 to 65536 (512 when not given)
//
// Errors give one line on stderr naming the cause and exit status 1; a usage error gives 2.

#include "host/EditorPicture.h"
#include "host/EditorWindow.h"
#include "host/EndSignals.h"
#include "host/HostedUnit.h"
#include "host/Measure.h"
#include "host/PluginBundle.h"
#include "host/PresetMenu.h"
#include "host/StagedFiles.h"
#include "host/Tell.h"

#include "platform/CoreFoundation/CoreFoundation.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Whether a standard stream (standard input, or output) is a file, which a run's output could take
// the place of; a pipe or a terminal holds nothing to lose.
bool StandardStreamIsAFile(int descriptor)
{
  struct stat status = {};
  return fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

// A standard stream closed when au-host starts would give its number to the next file opened, an
// output being written, which would then take the messages or the report meant for the stream.
// Each closed one is held by the null device opened the other way round, so that using it fails
// as it would closed.
void HoldClosedStandardStreams()
{
  // The lowest free number is the one taken, so in this order each opening takes its stream's.
  for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    if (fcntl(stream, F_GETFD) < 0 && errno == EBADF)
      open("/dev/null", stream == STDIN_FILENO ? O_WRONLY : O_RDONLY);
}

// The folder this program lies in.
std::string ProgramFolder()
{
  char program[4096] = {};
  const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
  const std::string path = length > 0 ? std::string(program, size_t(length)) : std::string("./au-host");
  return path.substr(0, path.find_last_of('/'));
}

// The live window from its module beside this program, loaded (with Xlib) only when asked for.
std::string WindowOfModule(AudioUnit unit, const host::MeasureOptions& measure, const std::string& title)
{
  const std::string file = ProgramFolder() + "/au-host-window.so";
  void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  const auto* entry = module ? static_cast<const host::EditorWindowEntry*>(dlsym(module, "auHostEditorWindow"))
                             : nullptr;
  if (!entry)
    return "the window module could not be loaded: " + std::string(dlerror());
  return (*entry)(unit, measure, title);
}

struct Options
{
  // The bundle lies beside the program's folder, in the build tree and in an installed one.
  std::string plugin = (std::filesystem::path(ProgramFolder()).parent_path() / "Vantorelix.component").string();
  bool entry = false;
  std::string hostId = "com.vantorelix.au-host";
  std::string hostVersion = AU_HOST_VERSION;
  std::string command;
  host::MeasureOptions measure;
  host::EditorOptions editor;
  bool window = false;  // the editor live in a window rather than a picture
  bool help = false;
  // The editor's option texts, read once the command line is known to be well formed.
  std::vector<std::string> clicks;
  std::string size;
  std::string scale;
};

const char* kUsage =
  "usage: au-host [--plugin BUNDLE] [--entry] [--host-id ID] [--host-version VERSION] COMMAND\n"
  "  info | list-params | list-presets |\n"
  "  measure FILE|- [--raw CHANNELS:BITS:RATE[:float|:unsigned][:be]] [--preset NAME|NUMBER]\n"
  "               [--set NAME=VALUE]... [--block FRAMES] [--json] [--out OUT.wav]\n"
  "               [--state-in FILE] [--state-out FILE] [--csv OUT.csv] [--log OUT.log] |\n"
  "  editor FILE|- --png OUT.png [--click X,Y]... [--size WxH] [--scale S] [measure options] |\n"
  "  editor FILE|- --window [measure options]\n"
  "FRAMES: the render block size, 1 to 65536 (512 when not given)\n";

int Usage(const std::string& problem)
{
  host::Tell(problem);
  std::fputs(kUsage, stderr);
  return 2;
}

int Failure(const std::string& problem)
{
  host::Tell(problem);
  return 1;
}

// A command's exit status once what it printed has reached stdout: output that could not be
// written there fails the command, which would otherwise succeed with its result lost.
int Printed(int status)
{
  if (status != 0)
    return status;
  const std::string problem = host::FlushStandardOutput();
  return problem.empty() ? 0 : Failure(problem);
}

// Registers this program as the main bundle, with the identifier and version the plug-in reads;
// an empty result, or why they cannot be.
std::string RegisterHostBundle(const Options& options)
{
  CFStringRef id = CFStringCreateWithCString(nullptr, options.hostId.c_str(), kCFStringEncodingUTF8);
  CFStringRef version = CFStringCreateWithCString(nullptr, options.hostVersion.c_str(), kCFStringEncodingUTF8);
  if (!id || !version)
  {
    for (CFStringRef made : {id, version})
      if (made)
        CFRelease(made);
    return std::string(id ? "--host-version" : "--host-id") + " needs a text in UTF-8";
  }
  const std::string folder = ProgramFolder();
  CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(folder.data()),
                                                         CFIndex(folder.size()), true);
  const void* keys[] = {kCFBundleIdentifierKey, kCFBundleVersionKey};
  const void* values[] = {id, version};
  CFDictionaryRef info = CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks,
                                            &kCFTypeDictionaryValueCallBacks);
  CFBundleRef bundle = platform::CreateBundle(url, info);
  platform::SetMainBundle(bundle);
  for (CFTypeRef object : {CFTypeRef(bundle), CFTypeRef(info), CFTypeRef(version), CFTypeRef(id), CFTypeRef(url)})
    CFRelease(object);
  return "";
}

std::string VersionText(UInt32 packed)
{
  return std::to_string(packed >> 16) + "." + std::to_string((packed >> 8) & 0xFF) + "." +
         std::to_string(packed & 0xFF);
}

std::string ChannelCount(SInt16 count)
{
  return count < 0 ? "*" : std::to_string(count);
}

int Info(const Options& options, const host::PluginBundle& bundle, AudioUnit unit)
{
  if (const OSStatus status = AudioUnitInitialize(unit); status != noErr)
    return Failure("the plug-in refused to initialise (status " + std::to_string(status) + ")");
  UInt32 version = 0;
  if (options.entry)
    version = UInt32(GetComponentVersion(unit));
  else
    AudioComponentGetVersion(bundle.Component(), &version);
  UInt32 size = 0;
  AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global, 0, &size, nullptr);
  std::vector<AUChannelInfo> channels(size / sizeof(AUChannelInfo));
  AudioUnitGetProperty(unit, kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global, 0, channels.data(),
                       &size);
  std::string configurations;
  for (const AUChannelInfo& pair : channels)
    configurations += (configurations.empty() ? "" : " ") + ChannelCount(pair.inChannels) + "-" +
                      ChannelCount(pair.outChannels);
  std::printf("Name: %s\nVersion: %s\nChannel configurations: %s\nParameters: %zu\n", bundle.Name().c_str(),
              VersionText(version).c_str(), configurations.c_str(), host::HostedUnit(unit).Parameters().size());
  AudioUnitUninitialize(unit);
  return 0;
}

int ListParams(AudioUnit unit)
{
  const host::HostedUnit hosted(unit);
  for (const host::ParameterDescription& parameter : hosted.Parameters())
    std::printf("%u: %s = %s [%s .. %s]\n", parameter.id, parameter.name.c_str(),
                hosted.DisplayText(parameter.id, hosted.Value(parameter.id)).c_str(),
                hosted.DisplayText(parameter.id, parameter.min).c_str(),
                hosted.DisplayText(parameter.id, parameter.max).c_str());
  return 0;
}

// The presets the host sees, by number, then those of the editor's preset menu, by the name
// --preset takes. A menu that cannot be reached leaves the list at the host's, which is still
// right and whole for what it names (a plug-in without an editor has no other presets), with a
// line on stderr that says why.
int ListPresets(AudioUnit unit)
{
  const std::vector<std::string> presets = host::HostedUnit(unit).FactoryPresets();
  std::string unreachable;
  const std::vector<std::string> factory = host::PresetMenu(unit).FactoryPresets(unreachable);
  if (!unreachable.empty())
    host::Tell("note: the editor's factory presets are not listed: " + unreachable);
  for (size_t i = 0; i < presets.size(); ++i)
    std::printf("%zu: %s\n", i, presets[i].c_str());
  for (const std::string& name : factory)
    std::printf("%s%s\n", host::PresetMenu::kFactoryPrefix, name.c_str());
  return 0;
}

// Parses the arguments into options; an empty result means they are usable.
std::string Parse(int argc, char** argv, Options& options)
{
  std::map<std::string, std::string*> valued = {{"--plugin", &options.plugin},
                                                {"--host-id", &options.hostId},
                                                {"--host-version", &options.hostVersion},
                                                {"--preset", &options.measure.preset},
                                                {"--out", &options.measure.out},
                                                {"--state-in", &options.measure.stateIn},
                                                {"--state-out", &options.measure.stateOut},
                                                {"--png", &options.editor.png},
                                                {"--size", &options.size},
                                                {"--scale", &options.scale},
                                                {"--csv", &options.measure.exports.csv},
                                                {"--log", &options.measure.exports.log}};
  std::vector<std::string> positional;
  std::set<std::string> given;  // the options of one value met so far
  for (int i = 1; i < argc; ++i)
  {
    const std::string arg = argv[i];
    const bool oneValue = valued.count(arg) || arg == "--block" || arg == "--raw";
    const bool needsValue = oneValue || arg == "--set" || arg == "--click";
    if (needsValue && i + 1 >= argc)
      return arg + " needs a value";
    // The later value would silently replace the earlier: `--out a.wav --out b.wav` would never
    // write a.wav. --set and --click may repeat, each adding to the others.
    if (oneValue && !given.insert(arg).second)
      return arg + " may be given only once";
    if (valued.count(arg))
    {
      // An empty value would read as the option not given: `--preset ""` would measure unasked
      // with the settings the plug-in starts with.
      if (argv[++i][0] == '\0')
        return arg + " needs a value, not an empty one";
      *valued[arg] = argv[i];
    }
    else if (arg == "--set")
    {
      if (std::string problem = host::HostedUnit::AssignmentProblem(argv[++i]); !problem.empty())
        return problem;
      options.measure.sets.push_back(argv[i]);
    }
    else if (arg == "--click")
    {
      options.clicks.push_back(argv[++i]);
    }
    else if (arg == "--block")
    {
      const std::string text = argv[++i];
      unsigned frames = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), frames);
      if (error != std::errc() || end != text.data() + text.size() || frames == 0 || frames > 65536)
        return "--block needs a frame count from 1 to 65536";
      options.measure.block = frames;
    }
    else if (arg == "--raw")
    {
      if (std::string problem = host::ParseRawFormat(argv[++i], options.measure.rawFormat); !problem.empty())
        return problem;
      options.measure.raw = true;
    }
    else if (arg == "--entry")
    {
      options.entry = true;
    }
    else if (arg == "--json")
    {
      options.measure.json = true;
    }
    else if (arg == "--window")
    {
      options.window = true;
    }
    else if (arg == "--help" || arg == "-h")
    {
      options.help = true;
      return "";
    }
    else if (arg.size() > 1 && arg[0] == '-')
    {
      return "unknown option " + host::Quoted(arg);
    }
    else
    {
      positional.push_back(arg);
    }
  }
  if (positional.empty())
    return "no command given";
  options.command = positional[0];
  const bool editor = options.command == "editor";
  const bool measure = options.command == "measure" || editor;
  if (!measure && options.command != "info" && options.command != "list-params" && options.command != "list-presets")
    return "unknown command " + host::Quoted(options.command);
  if (positional.size() != (measure ? 2u : 1u))
    return measure ? options.command + " needs exactly one audio file"
                   : options.command + " takes no further arguments";
  if (measure)
    options.measure.file = positional[1];
  for (const auto& [option, file, ending] : {std::tuple{"--csv", options.measure.exports.csv, ".csv"},
                                             std::tuple{"--log", options.measure.exports.log, ".log"}})
    if (!file.empty() && (file.size() <= 4 || file.compare(file.size() - 4, 4, ending) != 0))
      return std::string(option) + " needs a file name ending in " + ending;
  // The files a run writes.
  const std::pair<const char*, const std::string*> outputs[] = {
    {"--out", &options.measure.out},         {"--state-out", &options.measure.stateOut},
    {"--csv", &options.measure.exports.csv}, {"--log", &options.measure.exports.log},
    {"--png", &options.editor.png},
  };
  // "-" names standard input, for the audio alone: an output of that name would be a file named
  // "-" where standard output was meant.
  for (const auto& [option, file] : outputs)
    if (*file == "-")
      return std::string(option) + " needs a file name: \"-\" names standard input, for the audio alone";
  // Taken by the other commands without a word, an output asked for would never be written, nor
  // a setting checked.
  const host::MeasureOptions& m = options.measure;
  if (!measure && (m.exports.Any() || !m.preset.empty() || !m.out.empty() || !m.stateIn.empty() ||
                   !m.stateOut.empty() || !m.sets.empty() || m.json || m.raw || given.count("--block")))
    return "--preset, --set, --block, --raw, --json, --out, --state-in, --state-out, --csv and --log go with the "
           "measure and editor commands";
  const bool editorOptions = !options.editor.png.empty() || !options.clicks.empty() || !options.size.empty() ||
                             !options.scale.empty();
  if (editor && options.window && editorOptions)
    return "--window takes none of --png, --click, --size and --scale";
  if (editor && !options.window && options.editor.png.empty())
    return "editor needs --png OUT.png or --window";
  if (!editor && (editorOptions || options.window))
    return "--png, --click, --size, --scale and --window go with the editor command";
  // Each file a run writes is its own: two outputs of one file would leave only the last written.
  for (size_t i = 0; i < std::size(outputs); ++i)
    for (size_t j = i + 1; j < std::size(outputs); ++j)
      if (!outputs[i].second->empty() && !outputs[j].second->empty() &&
          host::SameFile(*outputs[i].second, *outputs[j].second))
        return std::string(outputs[i].first) + " and " + outputs[j].first + " name the same file (" +
               *outputs[j].second + ")";
  // Nor may an output take the place of a file the run reads, which a typo would lose: the audio
  // a table, a log, a picture or a state is made from, or the state it starts from. --out may
  // name the audio, and gives it back processed; --state-out may name --state-in, and updates it.
  // Read through standard input, the audio is the file that was opened on, where it is one.
  const std::string audio = !measure                              ? ""
                            : options.measure.file != "-"         ? options.measure.file
                            : StandardStreamIsAFile(STDIN_FILENO) ? "/dev/stdin"
                                                                  : "";
  const std::tuple<const char*, const std::string*, const char*> inputs[] = {
    {"the input", &audio, "--out"},
    {"--state-in", &options.measure.stateIn, "--state-out"},
  };
  for (const auto& [input, read, updated] : inputs)
    for (const auto& [option, file] : outputs)
      if (!read->empty() && !file->empty() && option != std::string_view(updated) && host::SameFile(*read, *file))
        return std::string(input) + " and " + option + " name the same file (" + *file + ")";
  // Nor the file the report goes to: put in its place, an output would take the report with it and
  // what the file held before.
  if (StandardStreamIsAFile(STDOUT_FILENO))
    for (const auto& [option, file] : outputs)
      if (!file->empty() && host::SameFile(*file, "/dev/stdout"))
        return std::string(option) + " names the file standard output writes to (" + *file + ")";
  return "";
}

// The editor's clicks, size and scale from their texts; an empty result means they are usable.
std::string ReadEditorOptions(Options& options)
{
  for (const std::string& text : options.clicks)
  {
    host::EditorPoint point;
    if (!host::ParseClick(text, point))
      return "--click needs X,Y in editor coordinates, not " + host::Quoted(text);
    options.editor.clicks.push_back(point);
  }
  if (!options.size.empty() && !host::ParseSize(options.size, options.editor.size.emplace()))
    return "--size needs WIDTHxHEIGHT in whole points from 1 to 10000, not " + host::Quoted(options.size);
  if (!options.scale.empty() && !host::ParseScale(options.scale, options.editor.scale.emplace()))
    return "--scale needs a number above 0 and at most 10, not " + host::Quoted(options.scale);
  return "";
}

}  // namespace

int main(int argc, char** argv)
{
  HoldClosedStandardStreams();
  host::FailRefusedWrites();
  Options options;
  if (const std::string problem = Parse(argc, argv, options); !problem.empty())
    return Usage(problem);
  if (options.help)
  {
    std::fputs(kUsage, stdout);
    return Printed(0);
  }
  if (const std::string problem = ReadEditorOptions(options); !problem.empty())
    return Failure(problem);

  if (const std::string problem = RegisterHostBundle(options); !problem.empty())
    return Usage(problem);
  host::PluginBundle bundle;
  if (!bundle.Open(options.plugin, options.entry))
    return Failure(bundle.Error());
  host::Instance instance(bundle.Component());
  if (instance.Status() != noErr)
    return Failure("the plug-in could not be opened (status " + std::to_string(instance.Status()) + ")");
  if (options.command == "info")
    return Printed(Info(options, bundle, instance.Unit()));
  if (options.command == "list-params")
    return Printed(ListParams(instance.Unit()));
  if (options.command == "list-presets")
    return Printed(ListPresets(instance.Unit()));
  std::string problem;
  // Memory that runs short where no step reports it ends the run as any failure does: the files it
  // staged are taken away on the way out.
  try
  {
    if (options.command != "editor")
      problem = host::Measure(instance.Unit(), options.measure);
    else if (options.window)
      problem = WindowOfModule(instance.Unit(), options.measure,
                               bundle.Name() + " - " + std::filesystem::path(options.measure.file).filename().string());
    else
      problem = host::EditorPicture(instance.Unit(), options.measure, options.editor);
  }
  catch (const std::bad_alloc&)
  {
    problem = "short of memory";
  }
  return problem.empty() ? 0 : Failure(problem);
}
