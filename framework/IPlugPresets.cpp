// Preset slots, preset banks, preset and bank files and the source dumps of the plug-in base.

#include "framework/Base64.h"
#include "framework/IPlugNumberText.h"
#include "framework/IPlugPluginBase.h"
#include "framework/RegularFile.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace iplug {

namespace {

constexpr const char* kUserPreset = "user preset";
constexpr int kFxNameSize = 28;    // 27 characters and a zero
// Offset 56 is the seven 4-byte header fields (28 bytes) plus the 28-byte name field; kFxpBlockPos
// is 56 + 4, past the block size field.
constexpr int kFxpValuesPos = 56;  // parameters, or the block size in the chunk form
constexpr int kFxpBlockPos = 60;
// Offset 156 is the eight 4-byte bank header fields (32 bytes) plus the 124 bytes of padding;
// kFxbBlockPos is 156 + 4, past the block size field.
constexpr int kFxbProgramsPos = 156;  // programs, or the block size in the chunk form
constexpr int kFxbBlockPos = 160;
constexpr int kFxbHeaderPadding = 124;
constexpr uint32_t kBlockVersion = 65536;  // little-endian after "tffp"

// Packs four characters with the first one in the highest byte, so PutBE32 writes them out in text
// order; the fifth, terminating character is never read.
constexpr uint32_t Tag(const char (&tag)[5])
{
  return static_cast<uint32_t>(static_cast<uint8_t>(tag[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(tag[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(tag[2])) << 8 | static_cast<uint8_t>(tag[3]);
}

// Writes the most significant byte first on any host, which is the byte order of every field in
// these files.
void PutBE32(ByteChunk& chunk, uint32_t value)
{
  const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  chunk.PutBytes(bytes, 4);
}

// Copies the float's bit pattern through memcpy, then writes it with the same big-endian order as
// an integer field.
void PutBEFloat(ByteChunk& chunk, float value)
{
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  PutBE32(chunk, bits);
}

// Returns the position after the four bytes, or a negative value when chunk.GetBytes fails; on
// failure value keeps whatever it held before.
int GetBE32(const ByteChunk& chunk, int pos, uint32_t& value)
{
  uint8_t bytes[4];
  pos = chunk.GetBytes(bytes, 4, pos);
  if (pos >= 0)
    value = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
            static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
  return pos;
}

// A read past the end leaves bits at zero, so the result is then 0.0f rather than stray memory.
float GetBEFloatAt(const ByteChunk& chunk, int pos)
{
  uint32_t bits = 0;
  GetBE32(chunk, pos, bits);
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

// The field starts zeroed and at most kFxNameSize - 1 bytes of the name go into it, so the 28th
// byte is always a terminating zero.
void PutName(ByteChunk& chunk, const char* name)
{
  char field[kFxNameSize] = {};
  std::memcpy(field, name, utf8::CutLength(name, kFxNameSize - 1));
  chunk.PutBytes(field, kFxNameSize);
}

// False both when fewer than four bytes remain at pos and when the bytes differ from the tag.
bool HasTagAt(const ByteChunk& chunk, int pos, const char (&tag)[5])
{
  uint32_t value = 0;
  return GetBE32(chunk, pos, value) >= 0 && value == Tag(tag);
}

// The header fields, in file order, from offset 0; false when the file is too short.
bool ReadHeader(const ByteChunk& chunk, std::span<uint32_t> fields)
{
  int pos = 0;
  for (uint32_t& field : fields)
  {
    // Each read starts where the previous one ended.
    pos = GetBE32(chunk, pos, field);
    if (pos < 0)
      return false;
  }
  return true;
}

// Opening with "wb" truncates any existing file; fclose runs even after a short write, and true
// needs both a full write and a successful close.
bool WriteFile(const char* path, const ByteChunk& chunk)
{
  if (!path || !*path)
    return false;
  FILE* file = std::fopen(path, "wb");
  if (!file)
    return false;
  const size_t size = static_cast<size_t>(chunk.Size());
  const bool written = std::fwrite(chunk.GetData(), 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

// A bank may carry several whole states, and a state of a day's measurement runs to some 200 MB.
constexpr size_t kLargestPresetFile = size_t{1} << 30;  // within the chunk's int sizes

// Only a regular file is read, so that a FIFO or a device never blocks the plug-in.
bool ReadFile(const char* path, ByteChunk& chunk)
{
  std::string bytes;
  if (!ReadRegularFile(path, kLargestPresetFile, bytes))
    return false;
  const int size = static_cast<int>(bytes.size());
  // PutBytes appends, so the file's bytes go after anything the chunk already holds; a partial
  // store counts as failure.
  return chunk.PutBytes(bytes.data(), size) == size;
}

}  // namespace

// ---- slots

IPreset* IPluginBase::FirstFreePreset()
{
  // Returns the lowest-index slot that is not yet initialised, or nullptr when every slot is in
  // use, in which case the builders below add nothing.
  for (int i = 0; i < NPresets(); ++i)
  {
    if (!mPresets.Get(i)->mInitialized)
      return mPresets.Get(i);
  }
  return nullptr;
}

void IPluginBase::RenamePresetSlot(IPreset& preset, const char* name)
{
  // The names' lock keeps a rename from racing a reader such as PresetSlotNameCopy or
  // PresetSlotIndex.
  WDL_MutexLock lock(mPresetNamesMutex);
  preset.SetName(name);
}

WDL_String IPluginBase::PresetSlotNameCopy(int idx) const
{
  WDL_MutexLock lock(mPresetNamesMutex);
  const IPreset* preset = GetPreset(idx);
  // Returns a copy so the caller can keep the name after the lock is released; an index with no
  // preset gives an empty string.
  return WDL_String(preset ? SlotName(*preset) : "");
}

// Exact, case-sensitive match; with duplicate names the lowest index wins, and -1 means no slot
// has the name.
int IPluginBase::PresetSlotIndex(const char* name) const
{
  WDL_MutexLock lock(mPresetNamesMutex);
  for (int i = 0; i < NPresets(); ++i)
  {
    if (std::strcmp(SlotName(*mPresets.Get(i)), name) == 0)
      return i;
  }
  return -1;
}

bool IPluginBase::RestateSlot(IPreset& preset)
{
  // Emptying the chunk first means WriteState leaves only the current state in the slot instead of
  // appending it to the old bytes.
  preset.mChunk = ByteChunk();
  return WriteState(preset.mChunk);
}

// An initialised slot is restored into the plug-in; an uninitialised one is instead named and
// filled from the plug-in's current state, so loading it changes no parameter.
bool IPluginBase::LoadPresetSlot(int idx)
{
  IPreset* preset = GetPreset(idx);
  if (!preset)
    return false;
  if (preset->mInitialized)
  {
    // ReadState returns the position after the state; anything below 1 is treated as a failed
    // restore and leaves the current index unchanged.
    if (ReadState(preset->mChunk, 0) < 1)
      return false;
  }
  else
  {
    // Counts every slot name containing "user preset"; with "user preset 1" and "user preset 2"
    // already present, the new slot becomes "user preset 3".
    int users = 0;
    {
      WDL_MutexLock lock(mPresetNamesMutex);
      for (int i = 0; i < NPresets(); ++i)
        users += std::strstr(SlotName(*mPresets.Get(i)), kUserPreset) ? 1 : 0;
    }
    preset->mInitialized = true;
    WDL_String name;
    name.SetFormatted(IPreset::kNameSize - 1, "%s %d", kUserPreset, users + 1);
    RenamePresetSlot(*preset, name.Get());
    // An empty slot may still hold the bytes of an earlier state (a bank can mark a slot empty).
    if (!RestateSlot(*preset))
      return false;
  }
  // The index and the restore notifications change only after the slot was restored or captured
  // successfully.
  mCurrentPresetIdx = idx;
  PresetRestored();
  StateRestored();
  return true;
}

bool IPluginBase::LoadPresetSlotByName(const char* name)
{
  if (!name || !*name)
    return false;
  // Loaded after the names' lock: a restore takes the plug-in mutex.
  const int idx = PresetSlotIndex(name);
  return idx >= 0 && LoadPresetSlot(idx);
}

// Keeps the slot's mInitialized flag as it is; a null or empty name leaves the slot's name
// unchanged.
void IPluginBase::StoreStateInCurrentPreset(const char* name)
{
  IPreset* preset = GetPreset(mCurrentPresetIdx);
  if (!preset)
    return;
  RestateSlot(*preset);
  if (name && *name)
    RenamePresetSlot(*preset, name);
}

// Walks from the end so that deleting slot i does not shift slots still to be visited; Delete(i,
// true) also frees the deleted preset.
void IPluginBase::DropEmptyPresetSlots()
{
  for (int i = NPresets() - 1; i >= 0; --i)
  {
    if (!mPresets.Get(i)->mInitialized)
      mPresets.Delete(i, true);
  }
}

// ---- builders

void IPluginBase::MakePresetsFromState(const char* name, int count)
{
  // Fills up to count free slots, each with the same current state, and stops early when no free
  // slot is left; a null name becomes "Empty".
  for (int k = 0; k < count; ++k)
  {
    IPreset* preset = FirstFreePreset();
    if (!preset)
      return;
    preset->mInitialized = true;
    RenamePresetSlot(*preset, name ? name : "Empty");
    WriteState(preset->mChunk);
  }
}

void IPluginBase::MakeAllPresetsFromState()
{
  MakePresetsFromState("Empty", NPresets());
}

// Values go to parameters in the order given: the first to parameter 0, the second to parameter 1,
// and so on, since pairs.size() is read before each insertion.
void IPluginBase::MakePreset(const char* name, std::initializer_list<double> values)
{
  std::vector<std::pair<int, double>> pairs;
  for (double value : values)
    pairs.emplace_back(static_cast<int>(pairs.size()), value);
  MakePresetFromValues(name, pairs);
}

void IPluginBase::MakePresetFromNamedParams(const char* name, std::initializer_list<std::pair<int, double>> values)
{
  MakePresetFromValues(name, {values.begin(), values.size()});
}

// Parameters not listed keep their current value and out-of-range indices are ignored; with 3
// parameters and {(2, 0.5)} the slot holds {p0, p1, 0.5}, 24 bytes of raw host-order doubles.
void IPluginBase::MakePresetFromValues(const char* name, std::span<const std::pair<int, double>> values)
{
  IPreset* preset = FirstFreePreset();
  if (!preset)
    return;
  std::vector<double> state(static_cast<size_t>(NParams()));
  for (int i = 0; i < NParams(); ++i)
    state[static_cast<size_t>(i)] = GetParam(i)->Value();
  for (const auto& [idx, value] : values)
  {
    if (idx >= 0 && idx < NParams())
      state[static_cast<size_t>(idx)] = value;
  }
  preset->mInitialized = true;
  RenamePresetSlot(*preset, name);
  // This is the layout SaveBankAsFxb reads back for parameter-form banks, one double at offset i *
  // sizeof(double).
  preset->mChunk.PutBytes(state.data(), static_cast<int>(state.size() * sizeof(double)));
}

// The bytes are copied into the slot as they are, with no check that they form a valid state.
void IPluginBase::MakePresetFromBytes(const char* name, const ByteChunk& chunk)
{
  IPreset* preset = FirstFreePreset();
  if (!preset)
    return;
  preset->mInitialized = true;
  RenamePresetSlot(*preset, name);
  preset->mChunk.PutChunk(chunk);
}

void IPluginBase::MakePresetFromBlob(const char* name, const char* base64, int size)
{
  ByteChunk bytes;
  // A negative size counts as 0; if the buffer cannot reach the size, no preset is made.
  if (bytes.Resize(std::max(size, 0)) != std::max(size, 0))
    return;
  // Zeroing first means any bytes the decoder does not write stay 0.
  std::fill_n(bytes.GetData(), bytes.Size(), uint8_t{0});
  Base64Decode(base64, bytes.GetData(), bytes.Size());
  MakePresetFromBytes(name, bytes);
}

// ---- bank

bool IPluginBase::WritePresetBank(ByteChunk& chunk) const
{
  // Each slot is written as its name string, one initialised flag byte, and then its state only
  // when initialised; ReadPresetBank reads the same sequence.
  for (int i = 0; i < NPresets(); ++i)
  {
    const IPreset* preset = mPresets.Get(i);
    const WDL_String name = PresetSlotNameCopy(i);
    // The expected size is 4 plus the name length for the string, plus 1 for the flag, plus the
    // state; an uninitialised slot named "Pad" adds 4 + 3 + 1 = 8 bytes. Working in 64 bits keeps
    // the sum from overflowing.
    const int64_t expected = int64_t{chunk.Size()} + 4 + int64_t{name.GetLength()} + 1 +
                             (preset->mInitialized ? preset->mChunk.Size() : 0);
    const uint8_t initialised = preset->mInitialized ? 1 : 0;
    chunk.PutStr(name.Get());
    chunk.Put(&initialised);
    if (preset->mInitialized)
      chunk.PutChunk(preset->mChunk);
    // A size other than expected means one of the appends failed, and the bank is reported as not
    // written.
    if (chunk.Size() != expected)
      return false;
  }
  return true;
}

// Returns the position after the last slot read, or a negative value once a read fails; a failure
// stops the loop and leaves later slots as they were.
int IPluginBase::ReadPresetBank(const ByteChunk& chunk, int startPos)
{
  int pos = startPos;
  WDL_String name;  // a name that does not fit leaves the one read for the slot before
  for (int i = 0; i < NPresets() && pos >= 0; ++i)
  {
    IPreset* preset = mPresets.Get(i);
    pos = chunk.GetStr(name, pos);
    RenamePresetSlot(*preset, utf8::FromEightBit(name.Get()).c_str());  // an 8-bit name, as UTF-8
    uint8_t initialised = 0;
    if (pos >= 0)
      pos = chunk.Get(&initialised, pos);
    // The flag changes only when its byte was actually read.
    if (pos >= 0)
      preset->mInitialized = initialised != 0;
    if (preset->mInitialized)
    {
      // The slot's bytes are first restored into the plug-in and then captured again by
      // RestateSlot, so each slot ends up holding what WriteState produces rather than the file's
      // bytes.
      pos = ReadState(chunk, pos);
      if (pos >= 1)
        RestateSlot(*preset);
    }
  }
  // The current slot is reloaded even after a failed read, so the plug-in ends up in that slot's
  // state.
  LoadPresetSlot(mCurrentPresetIdx);
  return pos;
}

// ---- files

float IPluginBase::FileValue(int paramIdx, double value) const
{
  // Files store each parameter as its normalised value, narrowed to float.
  return static_cast<float>(GetParam(paramIdx)->ToNormalised(value));
}

// Six big-endian fields, 24 bytes; with the parameter or program count that follows, they make up
// the 7 or 8 fields ReadHeader reads back.
void IPluginBase::PutFxStart(ByteChunk& file, uint32_t byteSize, uint32_t fxMagic, uint32_t formatVersion) const
{
  PutBE32(file, Tag("CcnK"));
  PutBE32(file, byteSize);
  PutBE32(file, fxMagic);
  PutBE32(file, formatVersion);
  PutBE32(file, static_cast<uint32_t>(GetUniqueID()));
  PutBE32(file, static_cast<uint32_t>(PackedVersion(true)));
}

// One record is 24 + 4 + 28 + 4 * values bytes, that is 56 + 4 * NParams(), the recordSize that
// LoadBankFromFxb expects; its byte size field is left 0.
void IPluginBase::PutProgram(ByteChunk& file, const char* name, std::span<const float> values) const
{
  PutFxStart(file, 0, Tag("FxCk"), 1);
  PutBE32(file, static_cast<uint32_t>(NParams()));
  PutName(file, name);
  for (float value : values)
    PutBEFloat(file, value);
}

// The tag and the version, which Put writes in host byte order, make 8 bytes ahead of the state;
// the loaders skip them when the tag is present.
void IPluginBase::PutStateBlock(ByteChunk& block, const ByteChunk& state) const
{
  PutBE32(block, Tag("tffp"));
  block.Put(&kBlockVersion);
  block.PutChunk(state);
}

bool IPluginBase::SavePresetAsFxp(const char* path) const
{
  if (!path || !*path)
    return false;
  ByteChunk file;
  if (DoesStateChunks())
  {
    ByteChunk state, block;
    if (!WriteState(state))
      return false;
    PutStateBlock(block, state);
    // The byte size counts the block plus its 60-byte lead; a 100-byte state makes a 108-byte
    // block and a 168-byte file.
    PutFxStart(file, static_cast<uint32_t>(block.Size() + kFxpBlockPos), Tag("FPCh"), 1);
    PutBE32(file, static_cast<uint32_t>(NParams()));
    PutName(file, CurrentPresetName().Get());
    PutBE32(file, static_cast<uint32_t>(block.Size()));
    file.PutChunk(block);
    if (file.Size() != kFxpBlockPos + block.Size())
      return false;
  }
  else
  {
    std::vector<float> values;
    for (int i = 0; i < NParams(); ++i)
      values.push_back(FileValue(i, GetParam(i)->Value()));
    PutProgram(file, CurrentPresetName().Get(), values);
  }
  return WriteFile(path, file);
}

// In the chunk form the whole WritePresetBank output travels in one block; otherwise one FxCk
// record per slot follows the 156-byte header.
bool IPluginBase::SaveBankAsFxb(const char* path) const
{
  if (!path || !*path)
    return false;
  ByteChunk file, block;
  const bool chunked = DoesStateChunks();
  if (chunked)
  {
    ByteChunk bank;
    if (!WritePresetBank(bank))
      return false;
    PutStateBlock(block, bank);
  }
  PutFxStart(file, chunked ? static_cast<uint32_t>(block.Size() + kFxbBlockPos) : 0, Tag(chunked ? "FBCh" : "FxBk"), 2);
  PutBE32(file, static_cast<uint32_t>(NPresets()));
  PutBE32(file, static_cast<uint32_t>(mCurrentPresetIdx));
  const uint8_t padding[kFxbHeaderPadding] = {};
  file.PutBytes(padding, kFxbHeaderPadding);
  if (chunked)
  {
    PutBE32(file, static_cast<uint32_t>(block.Size()));
    file.PutChunk(block);
  }
  else
  {
    std::vector<float> values(static_cast<size_t>(NParams()));
    for (int p = 0; p < NPresets(); ++p)
    {
      const IPreset* preset = mPresets.Get(p);
      for (int i = 0; i < NParams(); ++i)
      {
        double value = 0.0;  // a value past the end of the slot's state counts as 0
        // A value that cannot be read stays 0.0, which FileValue then normalises.
        preset->mChunk.Get(&value, i * static_cast<int>(sizeof(double)));
        values[static_cast<size_t>(i)] = FileValue(i, value);
      }
      PutProgram(file, PresetSlotNameCopy(p).Get(), values);
    }
  }
  return WriteFile(path, file);
}

// Applies the first min(NParams(), nValues) values in parameter order and returns false at the
// first value that does not fit whole in the file.
bool IPluginBase::ApplyFxpParams(const ByteChunk& file, int valuesPos, uint32_t nValues)
{
  for (int i = 0; i < NParams() && static_cast<uint32_t>(i) < nValues; ++i)
  {
    const int64_t pos = valuesPos + 4 * int64_t{i};
    if (pos + 4 > file.Size())
      return false;  // the parameters past the file's end keep their values
    GetParam(i)->SetNormalised(GetBEFloatAt(file, static_cast<int>(pos)));
  }
  return true;
}

bool IPluginBase::LoadPresetFromFxp(const char* path)
{
  ByteChunk file;
  uint32_t header[7] = {};  // magic, byte size, fx magic, version, id, plug-in version, parameters
  if (!ReadFile(path, file) || !ReadHeader(file, header))
    return false;
  // The header must start with "CcnK", have version 1 and carry this plug-in's unique ID.
  if (header[0] != Tag("CcnK") || header[3] != 1 || header[4] != static_cast<uint32_t>(GetUniqueID()))
    return false;
  char name[kFxNameSize + 1] = {};
  // The name field begins at offset 28, right after the seven header fields.
  file.GetBytes(name, kFxNameSize, 28);  // a name without its zero is cut to the field

  // A chunk file loaded into a plug-in without state chunks reaches neither branch and is refused.
  if (header[2] == Tag("FPCh") && DoesStateChunks())
  {
    // The state may follow an 8-byte "tffp" lead as PutStateBlock writes it, or start at the block
    // position itself.
    const int statePos = HasTagAt(file, kFxpBlockPos, "tffp") ? kFxpBlockPos + 8 : kFxpBlockPos;
    if (ReadState(file, statePos) < 1)
      return false;
  }
  else if (header[2] == Tag("FxCk"))
  {
    ApplyFxpParams(file, kFxpValuesPos, header[6]);
  }
  else
  {
    return false;
  }

  if (IPreset* preset = GetPreset(mCurrentPresetIdx))
  {
    // The slot holds the file's state now; left unfilled, reloading it would replace that state.
    preset->mInitialized = true;
    RestateSlot(*preset);
    if (name[0])
      RenamePresetSlot(*preset, utf8::FromEightBit(name).c_str());  // the file's 8-bit name, as UTF-8
    LoadPresetSlot(mCurrentPresetIdx);
  }
  else
  {
    ParametersReset(kPresetRecall);  // no slot to restore from: tell plug-in and editor directly
    StateRestored();
  }
  NotifyHostPresetChanged();
  return true;
}

// Unlike a preset file, a bank file's format version is not checked.
bool IPluginBase::LoadBankFromFxb(const char* path)
{
  ByteChunk file;
  uint32_t header[8] = {};  // magic, byte size, fx magic, version, id, plug-in version, programs, current
  if (!ReadFile(path, file) || !ReadHeader(file, header))
    return false;
  if (header[0] != Tag("CcnK") || header[4] != static_cast<uint32_t>(GetUniqueID()))
    return false;
  const int currentProgram = static_cast<int>(header[7]);

  if (header[2] == Tag("FBCh") && DoesStateChunks())
  {
    // A bank that fails half-way must not leave half of it behind: keep what there was.
    // The slots are copied and put back whole, their names with them, under the names' lock.
    std::vector<IPreset> slots;
    {
      WDL_MutexLock lock(mPresetNamesMutex);
      for (int i = 0; i < NPresets(); ++i)
        slots.push_back(*mPresets.Get(i));
    }
    ByteChunk state;
    // The live state is kept too, since ReadPresetBank restores each slot's state into the plug-in
    // as it goes.
    const bool stateKept = WriteState(state);
    const int current = mCurrentPresetIdx;

    const int bankPos = HasTagAt(file, kFxbBlockPos, "tffp") ? kFxbBlockPos + 8 : kFxbBlockPos;
    if (ReadPresetBank(file, bankPos) < 0)
    {
      {
        WDL_MutexLock lock(mPresetNamesMutex);
        for (int i = 0; i < NPresets(); ++i)
          *mPresets.Get(i) = slots[static_cast<size_t>(i)];
      }
      mCurrentPresetIdx = current;
      if (stateKept)
        ReadState(state, 0);
      return false;
    }
    // On success the current index stays the same; ReadPresetBank has already reloaded that slot.
    NotifyHostPresetChanged();
    return true;
  }
  if (header[2] != Tag("FxBk"))
    return false;

  // Every program record is checked before any is applied.
  const int64_t recordSize = kFxpValuesPos + 4 * int64_t{NParams()};
  // Computing in 64 bits keeps the size check from overflowing; with 4 parameters a record is 56 +
  // 16 = 72 bytes, and 3 programs need 156 + 216 = 372 bytes.
  const int64_t nPrograms = header[6];
  if (kFxbProgramsPos + nPrograms * recordSize > file.Size())
    return false;
  for (int64_t p = 0; p < nPrograms; ++p)
  {
    uint32_t program[7] = {};
    const int pos = static_cast<int>(kFxbProgramsPos + p * recordSize);
    // The size check above already puts each of these reads inside the file.
    for (int f = 0; f < 7; ++f)
      GetBE32(file, pos + 4 * f, program[f]);
    // A record must be an FxCk program of version 1 carrying exactly NParams() values, or the
    // whole bank is refused before anything changes.
    if (program[0] != Tag("CcnK") || program[2] != Tag("FxCk") || program[3] != 1 ||
        program[6] != static_cast<uint32_t>(NParams()))
      return false;
  }
  // Programs past the last slot are still applied to the live parameters but stored nowhere.
  for (int p = 0; p < static_cast<int>(nPrograms); ++p)
  {
    const int pos = static_cast<int>(kFxbProgramsPos + p * recordSize);
    const bool isSlot = p < NPresets();
    // Loading the slot first gives the program the slot's non-parameter state; an empty slot gets
    // a "user preset" name there.
    if (isSlot)
      LoadPresetSlot(p);
    ApplyFxpParams(file, pos + kFxpValuesPos, static_cast<uint32_t>(NParams()));
    if (isSlot)
    {
      // Stored into its own slot even if that slot's old state could not be loaded.
      IPreset* preset = mPresets.Get(p);
      char name[kFxNameSize + 1] = {};
      file.GetBytes(name, kFxNameSize, pos + 28);
      RestateSlot(*preset);
      if (name[0])
        RenamePresetSlot(*preset, utf8::FromEightBit(name).c_str());
    }
  }
  // The bank's current program is selected last, so the plug-in ends in that program's state.
  LoadPresetSlot(currentProgram);
  NotifyHostPresetChanged();
  return true;
}

// ---- source dumps

void IPluginBase::AppendValueText(WDL_String& out, int paramIdx, double value) const
{
  // Bool values of 0.5 and above print as true; Int and Enum values are clamped to int range
  // before the cast; any other kind prints with six decimals.
  switch (GetParam(paramIdx)->GetKind())
  {
    case ParamKind::Bool: out.Append(value >= 0.5 ? "true" : "false"); break;
    case ParamKind::Int:
    case ParamKind::Enum:
      out.AppendFormatted(32, "%d", static_cast<int>(std::clamp(value, double{INT_MIN}, double{INT_MAX})));
      break;
    default: out.Append(FixedText(value, 6).Get()); break;
  }
}

namespace {

// Opened for appending, so repeated dumps collect in one file; a null or empty path, or a file
// that cannot be opened, drops the text.
void AppendToFile(const char* path, const WDL_String& text)
{
  if (FILE* file = path && *path ? std::fopen(path, "a") : nullptr)
  {
    std::fputs(text.Get(), file);
    std::fclose(file);
  }
}

}  // namespace

// Writes one MakePreset call with every parameter in index order, the order MakePreset assigns
// indices back.
void IPluginBase::DumpPresetSource(const char* path) const
{
  WDL_String text;
  text.Set("MakePreset(\"");
  text.Append(CurrentPresetName().Get());
  text.Append("\"");
  for (int i = 0; i < NParams(); ++i)
  {
    text.Append(", ");
    AppendValueText(text, i, GetParam(i)->Value());
  }
  text.Append(");\n");
  AppendToFile(path, text);
}

// Writes the parameter count after the name, then one name and value per line; a missing entry in
// paramNames falls back to the parameter's own name.
void IPluginBase::DumpPresetNamedSource(const char* path, std::span<const char* const> paramNames) const
{
  WDL_String text;
  text.Set("  MakePresetFromNamedParams(\"");
  text.Append(CurrentPresetName().Get());
  text.AppendFormatted(32, "\", %d", NParams());
  for (int i = 0; i < NParams(); ++i)
  {
    text.Append(",\n    ");
    text.Append(static_cast<size_t>(i) < paramNames.size() ? paramNames[static_cast<size_t>(i)]
                                                           : GetParam(i)->GetName());
    text.Append(", ");
    AppendValueText(text, i, GetParam(i)->Value());
  }
  text.Append(");\n");
  AppendToFile(path, text);
}

// The size follows the blob so MakePresetFromBlob can size its buffer; with no current slot the
// blob is empty and the size is 0.
void IPluginBase::DumpPresetBlobSource(const char* path) const
{
  const IPreset* preset = GetPreset(mCurrentPresetIdx);
  WDL_String blob;
  if (preset)
    Base64Encode(preset->mChunk.GetData(), preset->mChunk.Size(), blob);
  WDL_String text;
  text.Set("MakePresetFromBlob(\"");
  text.Append(CurrentPresetName().Get());
  text.Append("\", \"");
  text.Append(blob.Get());
  text.AppendFormatted(32, "\", %i);\n", preset ? preset->mChunk.Size() : 0);
  AppendToFile(path, text);
}

}  // namespace iplug
