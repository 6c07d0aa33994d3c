#include "SoundEncoding.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace orvalen {

namespace {

// At most this many clips' files open in one ffmpeg, so that a long video
// still spreads over every core.
constexpr std::size_t kMostClipsPerFfmpeg = 8;

std::u16string Decimal(std::size_t value) {
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

} // namespace

std::vector<std::u16string> SoundEncodingArguments(std::span<const SoundToEncode> sounds, std::uint32_t kbps) {
    const std::string text = std::to_string(kbps) + "k";
    const std::u16string rate(text.begin(), text.end());
    std::vector<std::u16string> arguments;
    // The pictures not even read ("-vn" before each input).
    for (const SoundToEncode& sound : sounds)
        arguments.insert(arguments.end(), {u"-vn", u"-i", sound.clip});
    // Each clip's sound into its own file, by an encoder of its own: the
    // fast coder, as the script's conversion uses it. The MP4 muxer states
    // the encoder's priming by its edit list, which the join reads as it
    // reads an AAC camera's.
    for (std::size_t s = 0; s < sounds.size(); ++s)
        arguments.insert(arguments.end(), {u"-map", Decimal(s) + u":a:0", u"-c:a", u"aac", u"-aac_coder", u"fast",
                                           u"-b:a", rate, u"-f", u"mp4", sounds[s].sound});
    return arguments;
}

std::size_t ClipsPerFfmpeg(std::size_t count, unsigned workers) {
    const std::size_t shared = (count + std::max(workers, 1u) - 1) / std::max(workers, 1u);
    return std::clamp<std::size_t>(shared, 1, kMostClipsPerFfmpeg);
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
    const std::size_t batch = ClipsPerFfmpeg(sounds.size(), workers);
    std::atomic<std::size_t> next{0};
    std::mutex lock;
    const auto work = [&] {
        for (std::size_t s = next.fetch_add(batch); s < sounds.size() && !ending.stop_requested();
             s = next.fetch_add(batch)) {
            const auto some = sounds.subspan(s, std::min(batch, sounds.size() - s));
            const FfmpegExit exit =
                RunFfmpeg(ffmpeg, SoundEncodingArguments(some, kbps), sounds[s].log, ending.get_token());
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
        const std::size_t count = std::min<std::size_t>(std::max(workers, 1u), (sounds.size() + batch - 1) / batch);
        for (std::size_t w = 0; w < count; ++w)
            running.emplace_back(work);
    }
    result.stopped = stop.stop_requested();
    return result;
}

} // namespace orvalen
