#pragma once
// A history list worked on by a thread other than the audio thread without the plug-in mutex,
// which the audio thread takes for every block: it waits only while the list is marked in use and its size read, and
// while the use ends. In use, the list keeps its points through a reset (the clear is carried
// out when the use ends), and its storage never moves, so the points below that size stay where
// they are while the audio thread appends behind them.

#include "framework/WDLMutex.h"
#include "meter-engine/MeasurementRecords.h"

#include <cstddef>

class HistoryInUse
{
public:
  // The list is handed over by address, not under the mutex: the use takes the mutex itself.
  HistoryInUse(WDL_Mutex& mutex, LoudnessHistory* list) : mMutex(mutex), mList(*list)
  {
    WDL_MutexLock lock(mMutex);
    mList.MarkInUse();
    mFirst = mList.FirstLive();
    mSize = mList.Size() - mFirst;
  }
  ~HistoryInUse()
  {
    WDL_MutexLock lock(mMutex);
    mList.EndUse();
  }
  HistoryInUse(const HistoryInUse&) = delete;
  HistoryInUse& operator=(const HistoryInUse&) = delete;

  // The points of the measurement under way when the use began: those that may be read.
  size_t Size() const { return mSize; }
  const LoudnessHistoryPoint* Data() const { return mList.Data() + mFirst; }
  // Point i, below Size(), whose mark its owner may change while it holds the history edits' lock:
  // the audio thread does not look at a point again once it has appended it.
  LoudnessHistoryPoint& At(size_t i) { return mList.At(mFirst + i); }
  // Tells the readers that keep what they read (the graph) that points have changed.
  void NoteEdited() { mList.NoteEdited(); }

private:
  WDL_Mutex& mMutex;
  LoudnessHistory& mList;
  size_t mFirst = 0;  // the points before it go with a clear another use holds back
  size_t mSize = 0;
};
