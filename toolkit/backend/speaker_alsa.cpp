#include "toolkit/backend/speaker_alsa.h"

#include <alsa/asoundlib.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "toolkit/backend/clock_us.h"

namespace kelbo {

namespace {

constexpr std::int64_t kRate = AlsaSpeaker::kRate;
constexpr std::int16_t kAmplitude = 6000;
// Silence written ahead when a stream starts: the device's margin against the
// thread waking late.
constexpr std::int64_t kLeadFrames = kRate * 60 / 1000;
// Wakes seldom enough that a tune costs well under 1% of a core.
constexpr auto kWakeEvery = std::chrono::milliseconds(20);
// After this much silence the stream is drained and the thread sleeps.
constexpr std::int64_t kIdleUs = 250'000;
// A backlog longer than this (the process was stopped) is skipped, not played.
constexpr std::int64_t kMaxBacklogFrames = kRate / 5;
// A device that takes no frame for this long has stopped for good.
constexpr std::int64_t kStallUs = 500'000;
// More changes than this waiting means the thread is stuck in the library.
constexpr std::size_t kMaxPending = 256;
constexpr auto kOpenWait = std::chrono::seconds(3);

std::int64_t NowUs() { return MonotonicUs(); }

void SleepMs(long ms) {
  timespec ts{0, ms * 1'000'000};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// libasound would print its complaints on the full-screen terminal.
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

// Opens non-blocking and stays so: a busy device fails now, and a device that
// stops taking frames answers -EAGAIN instead of holding the thread.
snd_pcm_t* OpenPcm(const std::string& device) {
  static std::once_flag quiet;
  std::call_once(quiet, [] { snd_lib_error_set_handler(QuietAlsaErrors); });
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
    return nullptr;
  }
  if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                         static_cast<unsigned>(kRate), 1, 120'000) < 0) {
    snd_pcm_close(pcm);
    return nullptr;
  }
  return pcm;
}

// False when the device has stopped taking frames or cannot be recovered; a
// full device is not waited for once the speaker is closing.
bool WriteFrames(snd_pcm_t* pcm, const std::int16_t* data, std::size_t n,
                 const std::atomic<bool>& closing) {
  std::int64_t last_taken_us = NowUs();
  while (n > 0) {
    const snd_pcm_sframes_t r = snd_pcm_writei(pcm, data, n);
    if (r == -EAGAIN) {
      if (closing || NowUs() - last_taken_us > kStallUs) return false;
      SleepMs(5);
      continue;
    }
    if (r < 0) {
      if (snd_pcm_recover(pcm, static_cast<int>(r), 1) < 0) return false;
      continue;
    }
    data += r;
    n -= static_cast<std::size_t>(r);
    last_taken_us = NowUs();
  }
  return true;
}

// Signals belong to the main thread, whose waits they must wake; the crash
// signals stay with whichever thread causes them.
sigset_t SpeakerSignalMask() {
  sigset_t block;
  sigfillset(&block);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigdelset(&block, sig);
  return block;
}

}  // namespace

struct AlsaSpeaker::Impl {
  struct Change {
    std::int64_t at_us;
    unsigned hz;
  };
  enum class Device : std::uint8_t { kClosed, kOpen, kFailed };

  std::string device;
  std::mutex m;
  std::condition_variable cv;
  // Guarded by m.
  std::deque<Change> changes;  // not yet rendered
  Device state = Device::kClosed;
  bool open_asked = false;
  bool ended = false;  // Run has returned
  // Set under m, read without it as well.
  std::atomic<bool> quit{false};
  std::atomic<bool> silent{false};  // notes are dropped from now on

  // Touched by the thread only.
  snd_pcm_t* pcm = nullptr;
  bool streaming = false;
  bool prepared = true;        // false after a drain, until the next prepare
  std::int64_t start_us = 0;   // real time of frame 0 after the lead
  std::int64_t frames = 0;     // frames rendered since start_us
  unsigned hz = 0;             // tone at the last rendered frame
  std::int64_t silent_since_us = 0;
  std::uint64_t phase = 0;     // of the square wave, in 2^-32 cycles
  std::vector<std::int16_t> buffer;

  void Note(unsigned new_hz) {
    if (silent.load(std::memory_order_relaxed)) return;
    {
      std::lock_guard lock(m);
      if (changes.size() >= kMaxPending) {
        silent = true;
        changes.clear();
      } else {
        changes.push_back({NowUs(), new_hz});
      }
    }
    cv.notify_all();
  }

  // No device, or one that failed: every later note is dropped.
  void GiveUp() {
    state = Device::kFailed;
    silent = true;
    changes.clear();
    cv.notify_all();
  }

  // Renders the frames up to real time `until_us` into buffer.
  void Render(std::int64_t until_us) {
    std::int64_t target = (until_us - start_us) * kRate / 1'000'000;
    buffer.clear();
    if (target <= frames) return;
    if (target - frames > kMaxBacklogFrames) {
      const std::int64_t skip_to = target - kLeadFrames;
      const std::int64_t skip_us = start_us + skip_to * 1'000'000 / kRate;
      while (!changes.empty() && changes.front().at_us <= skip_us) {
        hz = changes.front().hz;
        if (hz == 0) silent_since_us = changes.front().at_us;
        changes.pop_front();
      }
      frames = skip_to;
    }
    buffer.reserve(static_cast<std::size_t>(target - frames));
    for (; frames < target; ++frames) {
      const std::int64_t at_us = start_us + frames * 1'000'000 / kRate;
      while (!changes.empty() && changes.front().at_us <= at_us) {
        hz = changes.front().hz;
        if (hz == 0) silent_since_us = changes.front().at_us;
        changes.pop_front();
      }
      std::int16_t sample = 0;
      if (hz != 0) {
        sample = (phase >> 31) == 0 ? kAmplitude : static_cast<std::int16_t>(-kAmplitude);
        phase = (phase + (static_cast<std::uint64_t>(hz) << 32) / kRate) & 0xFFFF'FFFFu;
      }
      buffer.push_back(sample);
    }
  }

  bool WriteUnlocked(std::unique_lock<std::mutex>& lock) {
    if (buffer.empty()) return true;
    lock.unlock();
    const bool ok = WriteFrames(pcm, buffer.data(), buffer.size(), quit);
    lock.lock();
    return ok;
  }

  bool OpenDevice(std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    snd_pcm_t* opened = OpenPcm(device);
    lock.lock();
    pcm = opened;
    if (pcm == nullptr) {
      GiveUp();
      return false;
    }
    state = Device::kOpen;
    cv.notify_all();
    return true;
  }

  bool StartStream(std::unique_lock<std::mutex>& lock) {
    if (!prepared) {
      // A drained device stays stopped until prepared again.
      lock.unlock();
      const int r = snd_pcm_prepare(pcm);
      lock.lock();
      if (r < 0) return false;
      prepared = true;
    }
    streaming = true;
    start_us = changes.front().at_us;
    frames = 0;
    hz = 0;
    buffer.assign(static_cast<std::size_t>(kLeadFrames), 0);
    return WriteUnlocked(lock);
  }

  // Plays out what the device holds (silence by now) and lets it stop.
  void StopStream(std::unique_lock<std::mutex>& lock) {
    streaming = false;
    prepared = false;
    lock.unlock();
    snd_pcm_nonblock(pcm, 0);
    snd_pcm_drain(pcm);
    snd_pcm_nonblock(pcm, 1);
    lock.lock();
  }

  // Returns when told to quit, or when the device is gone for good.
  void Loop(std::unique_lock<std::mutex>& lock) {
    for (;;) {
      if (!streaming) {
        cv.wait(lock, [&] {
          return quit || silent || !changes.empty() || (open_asked && state == Device::kClosed);
        });
        // A tone off while nothing sounds changes nothing.
        while (!changes.empty() && changes.front().hz == 0) changes.pop_front();
        if (quit) return;
        if (silent) return GiveUp();
        if (state == Device::kClosed && !OpenDevice(lock)) return;
        if (quit) return;  // the open took longer than the close would wait
        if (changes.empty()) continue;
        if (!StartStream(lock)) return GiveUp();
      }
      Render(NowUs());
      if (!WriteUnlocked(lock)) return GiveUp();
      if (quit) return;
      if (silent) return GiveUp();
      if (hz == 0 && changes.empty() && NowUs() - silent_since_us > kIdleUs) {
        StopStream(lock);
        continue;
      }
      cv.wait_for(lock, kWakeEvery, [&] { return quit.load(); });
    }
  }

  void Run() {
    std::unique_lock lock(m);
    Loop(lock);
    const bool usable = state == Device::kOpen;
    bool drain = usable && prepared;
    if (usable && streaming) {
      Render(NowUs());
      drain = WriteUnlocked(lock);
    }
    lock.unlock();
    if (pcm != nullptr) {
      if (drain) {
        snd_pcm_nonblock(pcm, 0);
        snd_pcm_drain(pcm);
      }
      snd_pcm_close(pcm);
      pcm = nullptr;
    }
    // libasound keeps the parsed configuration until told to let it go.
    snd_config_update_free_global();
    lock.lock();
    ended = true;
    cv.notify_all();
  }
};

AlsaSpeaker::AlsaSpeaker(std::string device) : impl_(std::make_shared<Impl>()) {
  impl_->device = std::move(device);
  // The thread starts with the signals blocked, not just soon after.
  const sigset_t block = SpeakerSignalMask();
  sigset_t old;
  pthread_sigmask(SIG_BLOCK, &block, &old);
  try {
    thread_ = std::thread([impl = impl_] { impl->Run(); });
    ended_ = false;
  } catch (const std::system_error&) {
    // No thread (a process limit, no memory for its stack): no sound either.
    impl_->silent = true;
    impl_->state = Impl::Device::kFailed;
    impl_->ended = true;
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

AlsaSpeaker::~AlsaSpeaker() { Close(kCloseGrace); }

void AlsaSpeaker::ToneOn(unsigned hz) { impl_->Note(hz); }
void AlsaSpeaker::ToneOff() { impl_->Note(0); }

bool AlsaSpeaker::OpenNow() {
  Impl& s = *impl_;
  std::unique_lock lock(s.m);
  if (s.state == Impl::Device::kClosed && !s.ended) {
    s.open_asked = true;
    s.cv.notify_all();
    s.cv.wait_for(lock, kOpenWait, [&] { return s.state != Impl::Device::kClosed || s.ended; });
  }
  return s.state == Impl::Device::kOpen;
}

bool AlsaSpeaker::Close(std::chrono::milliseconds grace) {
  if (closed_) return ended_;
  closed_ = true;
  Impl& s = *impl_;
  {
    std::unique_lock lock(s.m);
    s.quit = true;
    s.cv.notify_all();
    ended_ = s.cv.wait_for(lock, grace, [&] { return s.ended; });
  }
  if (thread_.joinable()) {
    if (ended_) {
      thread_.join();
    } else {
      thread_.detach();  // it holds its own share of impl_
    }
  }
  return ended_;
}

}  // namespace kelbo
