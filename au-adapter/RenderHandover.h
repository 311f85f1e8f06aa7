#pragma once
// A value that the host's control thread changes and Render reads, handed over without a lock.
#include <atomic>
#include <thread>
#include <utility>

namespace iplug {

// The control thread writes the next value while it holds the state kWriting and leaves it
// kReady; Render swaps it in (kTaking), into a value only it reads, and leaves it kIdle. The
// value Render gave up is the control thread's again, to be written over and freed there, so
// Render neither allocates nor frees. Only the control thread ever waits.
template <class T>
class RenderHandover
{
public:
  // On the control thread: write(next) fills the value Render takes next, waiting only while a
  // render takes the previous one. `next` holds whatever was last handed over or given up.
  template <class Write>
  void Publish(Write&& write)
  {
    int state = mState.load(std::memory_order_acquire);
    for (;;)
    {
      const bool busy = state == kTaking || state == kWriting;
      if (!busy && mState.compare_exchange_weak(state, kWriting, std::memory_order_acquire))
        break;
      if (busy)
      {
        std::this_thread::yield();
        state = mState.load(std::memory_order_acquire);
      }
    }
    write(mNext);
    mState.store(kReady, std::memory_order_release);
  }

  // On the render thread: swaps a value published since the last take into `live`; returns
  // whether there was one.
  bool Take(T& live)
  {
    int ready = kReady;
    if (!mState.compare_exchange_strong(ready, kTaking, std::memory_order_acquire))
      return false;
    std::swap(live, mNext);
    mState.store(kIdle, std::memory_order_release);
    return true;
  }

private:
  enum State : int { kIdle, kWriting, kReady, kTaking };
  std::atomic<int> mState{kIdle};
  T mNext{};
};

}  // namespace iplug
