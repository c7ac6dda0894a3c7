#include "toolkit/backend/speaker_alsa.h"

#include <alsa/asoundlib.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <deque>
#include <mutex>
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

std::int64_t NowUs() { return MonotonicUs(); }

// libasound would print its complaints on the full-screen terminal.
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

snd_pcm_t* OpenPcm(const std::string& device) {
  static std::once_flag quiet;
  std::call_once(quiet, [] { snd_lib_error_set_handler(QuietAlsaErrors); });
  snd_pcm_t* pcm = nullptr;
  // Non-blocking open: a busy device is a failure now, not a hang.
  if (snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
    return nullptr;
  }
  if (snd_pcm_nonblock(pcm, 0) < 0 ||
      snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                         static_cast<unsigned>(kRate), 1, 120'000) < 0) {
    snd_pcm_close(pcm);
    return nullptr;
  }
  return pcm;
}

void WriteFrames(snd_pcm_t* pcm, const std::int16_t* data, std::size_t n) {
  while (n > 0) {
    snd_pcm_sframes_t r = snd_pcm_writei(pcm, data, n);
    if (r == -EAGAIN) continue;
    if (r < 0) {
      if (snd_pcm_recover(pcm, static_cast<int>(r), 1) < 0) return;
      continue;
    }
    data += r;
    n -= static_cast<std::size_t>(r);
  }
}

}  // namespace

struct AlsaSpeaker::Impl {
  struct Change {
    std::int64_t at_us;
    unsigned hz;
  };

  std::string device;
  std::mutex m;
  std::condition_variable cv;
  std::deque<Change> changes;  // not yet rendered
  bool quit = false;
  bool opening = false;
  std::atomic<bool> failed{false};
  snd_pcm_t* pcm = nullptr;
  std::thread thread;

  // Stream state, touched by the thread only.
  bool streaming = false;
  std::int64_t start_us = 0;   // real time of frame 0 after the lead
  std::int64_t frames = 0;     // frames rendered since start_us
  unsigned hz = 0;             // tone at the last rendered frame
  std::int64_t silent_since_us = 0;
  std::uint64_t phase = 0;     // of the square wave, in 2^-32 cycles
  std::vector<std::int16_t> buffer;

  void Note(unsigned new_hz) {
    if (failed.load(std::memory_order_relaxed)) return;
    {
      std::lock_guard lock(m);
      changes.push_back({NowUs(), new_hz});
    }
    cv.notify_one();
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

  void WriteUnlocked(std::unique_lock<std::mutex>& lock) {
    if (buffer.empty()) return;
    lock.unlock();
    WriteFrames(pcm, buffer.data(), buffer.size());
    lock.lock();
  }

  void Run() {
    // Signals belong to the main thread, whose waits they must wake.
    sigset_t block;
    sigfillset(&block);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigdelset(&block, sig);
    pthread_sigmask(SIG_BLOCK, &block, nullptr);

    std::unique_lock lock(m);
    for (;;) {
      if (!streaming) {
        cv.wait(lock, [&] { return quit || !changes.empty(); });
        // A tone off while nothing sounds changes nothing.
        while (!changes.empty() && changes.front().hz == 0) changes.pop_front();
        if (quit) break;
        if (changes.empty()) continue;
        if (pcm == nullptr) {
          opening = true;
          lock.unlock();
          snd_pcm_t* opened = OpenPcm(device);
          lock.lock();
          opening = false;
          pcm = opened;
          cv.notify_all();
          if (pcm == nullptr) {
            failed = true;
            changes.clear();
            cv.wait(lock, [&] { return quit; });
            break;
          }
        }
        streaming = true;
        start_us = changes.front().at_us;
        frames = 0;
        hz = 0;
        buffer.assign(static_cast<std::size_t>(kLeadFrames), 0);
        WriteUnlocked(lock);
      }
      Render(NowUs());
      WriteUnlocked(lock);
      if (quit) break;
      if (hz == 0 && changes.empty() && NowUs() - silent_since_us > kIdleUs) {
        streaming = false;
        lock.unlock();
        snd_pcm_drain(pcm);
        lock.lock();
        continue;
      }
      cv.wait_for(lock, kWakeEvery, [&] { return quit; });
    }
    if (pcm != nullptr) {
      if (streaming) {
        Render(NowUs());
        WriteUnlocked(lock);
        snd_pcm_drain(pcm);
      }
      snd_pcm_close(pcm);
      pcm = nullptr;
    }
  }
};

AlsaSpeaker::AlsaSpeaker(std::string device) : impl_(std::make_unique<Impl>()) {
  impl_->device = std::move(device);
  impl_->thread = std::thread([this] { impl_->Run(); });
}

AlsaSpeaker::~AlsaSpeaker() {
  {
    std::lock_guard lock(impl_->m);
    impl_->quit = true;
  }
  impl_->cv.notify_all();
  impl_->thread.join();
  // libasound keeps the parsed configuration until told to let it go.
  snd_config_update_free_global();
}

void AlsaSpeaker::ToneOn(unsigned hz) { impl_->Note(hz); }
void AlsaSpeaker::ToneOff() { impl_->Note(0); }

bool AlsaSpeaker::OpenNow() {
  std::unique_lock lock(impl_->m);
  impl_->cv.wait(lock, [&] { return !impl_->opening; });
  if (impl_->pcm == nullptr && !impl_->failed) {
    impl_->pcm = OpenPcm(impl_->device);
    if (impl_->pcm == nullptr) impl_->failed = true;
  }
  return impl_->pcm != nullptr;
}

}  // namespace kelbo
