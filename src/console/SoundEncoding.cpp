#include "SoundEncoding.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace orvalen {

std::vector<std::u16string> SoundEncodingArguments(const std::u16string& clip, std::uint32_t kbps,
                                                   const std::u16string& sound) {
    const std::string rate = std::to_string(kbps) + "k";
    // The pictures not even read ("-vn" before the input), the fast coder
    // as the script's conversion uses it. The MP4 muxer states the
    // encoder's priming by its edit list, which the join reads as it reads
    // an AAC camera's.
    return {u"-vn",   u"-i", clip,    u"-map",       u"0:a:0", u"-c:a", u"aac",
            u"-aac_coder", u"fast", u"-b:a", std::u16string(rate.begin(), rate.end()), u"-f", u"mp4", sound};
}

std::optional<std::uint32_t> ConvertedKbpsOf(std::span<const std::u16string> arguments) {
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] != u"-b:a") continue;
        std::uint32_t kbps = 0;
        const std::u16string& value = arguments[i + 1];
        std::size_t at = 0;
        for (; at < value.size() && value[at] >= u'0' && value[at] <= u'9' && kbps < 100000; ++at)
            kbps = kbps * 10 + static_cast<std::uint32_t>(value[at] - u'0');
        if (at == 0 || at + 1 != value.size() || value[at] != u'k' || kbps == 0) return std::nullopt;
        return kbps;
    }
    return std::nullopt;
}

SoundEncoding EncodeSounds(const std::u16string& ffmpeg, std::span<const SoundToEncode> sounds, std::uint32_t kbps,
                           unsigned workers, std::stop_token stop) {
    SoundEncoding result;
    // One stop for every worker: the caller's, or the first failure's.
    std::stop_source ending;
    const std::stop_callback forward(stop, [&ending] { ending.request_stop(); });
    std::atomic<std::size_t> next{0};
    std::mutex lock;
    const auto work = [&] {
        for (std::size_t s = next++; s < sounds.size() && !ending.stop_requested(); s = next++) {
            const FfmpegExit exit =
                RunFfmpeg(ffmpeg, SoundEncodingArguments(sounds[s].clip, kbps, sounds[s].sound), sounds[s].log,
                          ending.get_token());
            if (exit.stopped) return;
            if (!exit.started || exit.status != 0) {
                const std::lock_guard held(lock);
                if (!result.failed || s < *result.failed) {
                    result.failed = s;
                    result.failure = exit;
                }
                ending.request_stop();
                return;
            }
        }
    };
    {
        // Each ffmpeg is started from, and waited for by, its own worker,
        // which outlives it: on Linux it is killed when the thread that
        // started it ends.
        std::vector<std::jthread> running;
        const std::size_t count = std::clamp<std::size_t>(workers, 1, std::max<std::size_t>(sounds.size(), 1));
        for (std::size_t w = 0; w < count; ++w)
            running.emplace_back(work);
    }
    result.stopped = stop.stop_requested();
    return result;
}

} // namespace orvalen
