/*
 * Reads a movie held in memory and turns it into RGBA pictures with times in seconds and 16-bit
 * stereo sound, using FFmpeg. The container reader pulls bytes through MemoryReader's callbacks;
 * packets go from it to a stream's decoder, and decoded frames are converted into the caller's
 * buffers. open() must succeed before pictures or sound can be read. Pictures and sound share one
 * read position, packet and frame, so reading one passes over the other's packets. At the end of a
 * track the readers stop with mError empty, and a failure leaves its reason there.
 */
#include "Movie/MovieFile.h"

#include <algorithm>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace Dadez
{

namespace
{

constexpr int kIoBufferBytes = 32 * 1024;

// The libraries' own messages stay quiet: a failure is reported once, by the caller, with its reason.
void quietLibraries()
{
    // The log level belongs to the whole process and movies may open on several threads at once,
    // so it is set under a once flag.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::string describe(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The movie's bytes, read by the container reader through its own position.
struct MemoryReader
{
    // Shared ownership keeps the bytes alive as long as the reader, and lets two readers walk the
    // same movie, each with its own position.
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    std::size_t position = 0;

    static int read(void* opaque, std::uint8_t* out, int size)
    {
        auto* self = static_cast<MemoryReader*>(opaque);
        const std::size_t total = self->bytes->size();
        // The end is reported as AVERROR_EOF, since the library does not take a count of 0 for the
        // end. Near it the read is cut short: with 100 bytes, position 90 and a size of 32, it
        // copies 10.
        if (self->position >= total)
            return AVERROR_EOF;
        const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(size), total - self->position);
        std::memcpy(out, self->bytes->data() + self->position, count);
        self->position += count;
        return static_cast<int>(count);
    }

    static std::int64_t seek(void* opaque, std::int64_t offset, int whence)
    {
        auto* self = static_cast<MemoryReader*>(opaque);
        const auto total = static_cast<std::int64_t>(self->bytes->size());
        // This request asks for the total size and must leave the position where it is.
        if (whence & AVSEEK_SIZE)
            return total;
        std::int64_t target = offset;
        switch (whence & ~AVSEEK_FORCE)
        {
        case SEEK_SET: break;
        case SEEK_CUR: target += static_cast<std::int64_t>(self->position); break;
        case SEEK_END: target += total; break;
        default: return -1;
        }
        // A target equal to the total is allowed and makes the next read report the end. Refusing
        // anything outside keeps the subtraction in read() from wrapping.
        if (target < 0 || target > total)
            return -1;
        self->position = static_cast<std::size_t>(target);
        return target;
    }
};

// True when the container's header states what each decoder needs (a picture track's size, a sound
// track's rate and channels), as the game's movies do; otherwise the first packets are decoded to
// find it out, which costs a decoder of each kind more.
bool headerStatesTracks(const AVFormatContext* format)
{
    // Tracks that are neither picture nor sound are not checked. A container with no tracks gives
    // false, so the slower look at its packets is tried.
    for (unsigned i = 0; i < format->nb_streams; ++i)
    {
        const AVCodecParameters* track = format->streams[i]->codecpar;
        if (track->codec_type == AVMEDIA_TYPE_VIDEO && (track->width <= 0 || track->height <= 0))
            return false;
        if (track->codec_type == AVMEDIA_TYPE_AUDIO && (track->sample_rate <= 0 || track->ch_layout.nb_channels <= 0))
            return false;
    }
    return format->nb_streams > 0;
}

// A converter from the decoded frame's samples to 16-bit stereo at the track's rate.
bool makeResampler(AVCodecContext& codec, AVFrame& frame, SwrContext*& resampler)
{
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    // The frame's own layout and sample format come first, and the codec's stand in where the
    // frame states none. The rate is the same on both sides, so only format and channels change.
    // On failure the resampler may already be allocated, and the caller frees it.
    AVChannelLayout* layout = frame.ch_layout.nb_channels > 0 ? &frame.ch_layout : &codec.ch_layout;
    const auto format = frame.format >= 0 ? static_cast<AVSampleFormat>(frame.format) : codec.sample_fmt;
    return swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, codec.sample_rate, layout, format,
                               codec.sample_rate, 0, nullptr)
               >= 0
           && swr_init(resampler) >= 0;
}

// Owns the decoder of one track. An index of -1 means there is no such track; copying is barred
// because the destructor frees the codec.
struct StreamDecoder
{
    int index = -1;
    AVCodecContext* codec = nullptr;
    AVRational timeBase {1, 1};

    StreamDecoder() = default;
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;
    ~StreamDecoder() { avcodec_free_context(&codec); }

    bool open(AVFormatContext* format, AVMediaType type, std::string& error)
    {
        const AVCodec* decoder = nullptr;
        index = av_find_best_stream(format, type, -1, -1, &decoder, 0);
        if (index < 0 || decoder == nullptr)
        {
            // The error stays untouched here, which is how MovieFile::open() tells a missing
            // picture track from one whose decoder fails.
            index = -1;
            return false;
        }
        AVStream* stream = format->streams[index];
        codec = avcodec_alloc_context3(decoder);
        if (codec == nullptr || avcodec_parameters_to_context(codec, stream->codecpar) < 0)
        {
            error = "its codec settings cannot be read";
            return false;
        }
        // One decoding thread: the movie's own worker is the only thread it runs on.
        codec->thread_count = 1;
        const int opened = avcodec_open2(codec, decoder, nullptr);
        if (opened < 0)
        {
            error = "its decoder does not open (" + describe(opened) + ")";
            return false;
        }
        // Timestamps count in units of this fraction of a second; readVideoFrame() and seek()
        // convert with it.
        timeBase = stream->time_base;
        return true;
    }
};

} // namespace

// Owns the library's objects for one movie. The pointers start as null and their free functions
// accept that, so an opening that stops halfway is cleaned up by the same destructor.
struct MovieFile::Impl
{
    // The I/O context keeps this member's address for its callbacks, so an Impl must stay where it
    // was created.
    MemoryReader reader;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    StreamDecoder video;
    StreamDecoder audio;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;
    bool endOfInput = false;
    double lastFrameTime = -1.0;

    ~Impl()
    {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avformat_close_input(&format);
        // The container is closed first because it still refers to the I/O context. The buffer is
        // freed through io, as the library may have replaced the one it was given, and freeing the
        // context does not free the buffer.
        if (io != nullptr)
            av_freep(&io->buffer);
        avio_context_free(&io);
    }

    // Sends packets of one stream to its decoder until it gives a frame; false at the end or on an error.
    bool receive(StreamDecoder& stream, std::string& error)
    {
        for (;;)
        {
            // A result of 0 fills the shared frame, EOF means the decoder has given out all it
            // held, and EAGAIN means it needs another packet, which the rest of the loop supplies.
            const int got = avcodec_receive_frame(stream.codec, frame);
            if (got == 0)
                return true;
            if (got == AVERROR_EOF)
                return false;
            if (got != AVERROR(EAGAIN))
            {
                error = "a frame does not decode (" + describe(got) + ")";
                return false;
            }
            if (endOfInput)
            {
                avcodec_send_packet(stream.codec, nullptr);
                continue;
            }
            const int read = av_read_frame(format, packet);
            if (read < 0)
            {
                // Any failed read counts as the end of the input. The null packet tells the
                // decoder to give out the frames it still holds; without it the last pictures
                // could be lost.
                endOfInput = true;
                avcodec_send_packet(stream.codec, nullptr);
                continue;
            }
            // Packets of other tracks are dropped, not kept for later. That is why sound and
            // pictures read in turn from one MovieFile would lose data.
            if (packet->stream_index == stream.index)
            {
                const int sent = avcodec_send_packet(stream.codec, packet);
                if (sent < 0 && sent != AVERROR(EAGAIN))
                {
                    av_packet_unref(packet);
                    error = "a packet is refused (" + describe(sent) + ")";
                    return false;
                }
            }
            av_packet_unref(packet);
        }
    }
};

// Constructor and destructor are defined here, below Impl, because destroying mImpl needs the
// complete type.
MovieFile::MovieFile() = default;
MovieFile::~MovieFile() = default;

bool MovieFile::open(std::shared_ptr<const std::vector<std::uint8_t>> bytes, int maxSide)
{
    // The caller can lower the size limit but not raise it above kMaxSide.
    maxSide = std::min(maxSide, kMaxSide);
    quietLibraries();
    // Any movie opened before is released here. After a failed open the new Impl stays half
    // filled, so the other methods test for a codec and not just for mImpl.
    mImpl = std::make_unique<Impl>();
    mError.clear();
    if (!bytes || bytes->empty())
    {
        mError = "the file is empty";
        return false;
    }
    Impl& impl = *mImpl;
    impl.reader.bytes = std::move(bytes);
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferBytes));
    impl.io = avio_alloc_context(buffer, kIoBufferBytes, 0, &impl.reader, &MemoryReader::read, nullptr,
                                 &MemoryReader::seek);
    impl.format = avformat_alloc_context();
    impl.packet = av_packet_alloc();
    impl.frame = av_frame_alloc();
    if (impl.io == nullptr || impl.format == nullptr || impl.packet == nullptr || impl.frame == nullptr)
    {
        // Once the I/O context exists it holds the buffer and Impl frees both; if it could not be
        // made, the buffer has no other owner.
        if (impl.io == nullptr)
            av_free(buffer);
        mError = "out of memory";
        return false;
    }
    impl.format->pb = impl.io;
    // Tells the library that the I/O context is ours, so closing the container leaves it for Impl
    // to free.
    impl.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The game's movies are MP4 files (the movie tool writes no other container): only that reader
    // is offered the bytes, rather than every container the library knows probing them.
    const int opened = avformat_open_input(&impl.format, nullptr, av_find_input_format("mp4"), nullptr);
    // A failed open has already freed the container and set the pointer to null, so Impl's
    // destructor does not free it twice.
    if (opened < 0)
    {
        mError = "no movie container is recognised (" + describe(opened) + ")";
        return false;
    }
    // The container's header states each picture track's size: a size no movie texture takes is
    // refused here, before any picture is decoded into memory of that size.
    for (unsigned i = 0; i < impl.format->nb_streams; ++i)
    {
        const AVCodecParameters* track = impl.format->streams[i]->codecpar;
        if (track->codec_type == AVMEDIA_TYPE_VIDEO && (track->width > maxSide || track->height > maxSide))
        {
            mError = "its picture size " + std::to_string(track->width) + " x " + std::to_string(track->height)
                     + " is out of range";
            return false;
        }
    }
    if (!headerStatesTracks(impl.format) && avformat_find_stream_info(impl.format, nullptr) < 0)
    {
        mError = "its tracks cannot be read";
        return false;
    }
    if (!impl.video.open(impl.format, AVMEDIA_TYPE_VIDEO, mError))
    {
        if (mError.empty())
            mError = "it has no picture track";
        return false;
    }
    const int w = impl.video.codec->width;
    const int h = impl.video.codec->height;
    // Checked again on the opened decoder: its size can differ from the header's, and the loop
    // above lets a size of zero pass.
    if (w <= 0 || h <= 0 || w > maxSide || h > maxSide)
    {
        mError = "its picture size " + std::to_string(w) + " x " + std::to_string(h) + " is out of range";
        return false;
    }
    // The sound's error goes into a text of its own, because readWholeSound() takes a filled
    // mError for a failure.
    std::string audioError;
    if (!impl.audio.open(impl.format, AVMEDIA_TYPE_AUDIO, audioError))
    {
        // A sound track that does not open is left out: the pictures still play.
        avcodec_free_context(&impl.audio.codec);
        // The index may already name a track whose decoder then failed; setting it back makes
        // hasSound() say no.
        impl.audio.index = -1;
    }
    return true;
}

int MovieFile::width() const
{
    return mImpl && mImpl->video.codec ? mImpl->video.codec->width : 0;
}

int MovieFile::height() const
{
    return mImpl && mImpl->video.codec ? mImpl->video.codec->height : 0;
}

double MovieFile::duration() const
{
    if (!mImpl || mImpl->format == nullptr || mImpl->format->duration == AV_NOPTS_VALUE)
        return 0.0;
    // The container counts in millionths of a second: 12500000 gives 12.5. An unknown length was
    // answered with 0 above.
    return std::max(0.0, static_cast<double>(mImpl->format->duration) / AV_TIME_BASE);
}

bool MovieFile::hasSound() const
{
    return mImpl && mImpl->audio.index >= 0;
}

bool MovieFile::readVideoFrame(MovieFrame& out)
{
    if (!mImpl || mImpl->video.codec == nullptr)
        return false;
    Impl& impl = *mImpl;
    // False covers both the end of the track and an error; mError tells them apart.
    if (!impl.receive(impl.video, mError))
        return false;
    AVFrame* frame = impl.frame;
    if (frame->width != impl.video.codec->width || frame->height != impl.video.codec->height)
    {
        // A size change in the middle of the track is not followed: the texture keeps one size.
        mError = "the picture size changes inside the movie";
        av_frame_unref(frame);
        return false;
    }
    // The converter is made once and kept while size and format stay the same. Source and target
    // have equal sizes, so nothing is scaled and the plain point method is enough.
    impl.scaler = sws_getCachedContext(impl.scaler, frame->width, frame->height,
                                       static_cast<AVPixelFormat>(frame->format), frame->width, frame->height,
                                       AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr);
    if (impl.scaler == nullptr)
    {
        mError = "its pixel format cannot be converted";
        av_frame_unref(frame);
        return false;
    }
    out.mWidth = frame->width;
    out.mHeight = frame->height;
    // Four bytes a pixel with no padding between rows: 640 x 360 takes 921600 bytes in rows of
    // 2560. The cast comes first so that the product is worked out in size_t.
    out.mPixels.resize(static_cast<std::size_t>(out.mWidth) * out.mHeight * 4);
    std::uint8_t* planes[4] = {out.mPixels.data(), nullptr, nullptr, nullptr};
    int strides[4] = {out.mWidth * 4, 0, 0, 0};
    sws_scale(impl.scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    const std::int64_t stamp = frame->best_effort_timestamp;
    // A stamp of 1024 in units of 1/12800 s is 0.08 s. A missing stamp becomes -1 and so joins the
    // negative ones below.
    double time = stamp == AV_NOPTS_VALUE ? -1.0 : static_cast<double>(stamp) * av_q2d(impl.video.timeBase);
    if (time < 0.0)
    {
        const AVRational rate = impl.video.codec->framerate;
        // Without a usable stamp the frame follows the last one by one frame's length, 1/30 s if
        // the rate is unknown. For a first frame that is -1 + 0.033, which the next step lifts to
        // 0; the second then lands at 0.033.
        time = impl.lastFrameTime + (rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / 30.0);
    }
    impl.lastFrameTime = std::max(time, 0.0);
    out.mTime = impl.lastFrameTime;
    av_frame_unref(frame);
    return true;
}

bool MovieFile::seek(double seconds)
{
    if (!mImpl || mImpl->video.codec == nullptr)
        return false;
    Impl& impl = *mImpl;
    // Seconds become track units: 2.5 s at 1/12800 is 32000. The backward flag picks a key frame
    // at or before the target, so the first frames read may be earlier than asked, and the caller
    // drops those.
    const auto target = static_cast<std::int64_t>(std::max(0.0, seconds) / av_q2d(impl.video.timeBase));
    if (av_seek_frame(impl.format, impl.video.index, target, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    // Frames from the old place are thrown away, and a decoder that had reached its end takes
    // packets again. The end mark must be cleared too, or receive() would read nothing more.
    avcodec_flush_buffers(impl.video.codec);
    impl.endOfInput = false;
    impl.lastFrameTime = -1.0;
    return true;
}

bool MovieFile::readWholeSound(MovieSound& sound)
{
    sound = MovieSound();
    // A movie without sound is a success with an empty result.
    if (!mImpl || mImpl->audio.index < 0)
        return true;
    Impl& impl = *mImpl;
    AVCodecContext* codec = impl.audio.codec;
    if (codec->sample_rate <= 0 || codec->sample_rate > 192000 || codec->ch_layout.nb_channels <= 0)
    {
        mError = "its sound track has no usable format";
        return false;
    }
    sound.mSampleRate = codec->sample_rate;
    SwrContext* resampler = nullptr;
    // The limit counts single samples, not moments in time, so it is multiplied by the number of
    // channels to match mSamples.size().
    const auto maxSamples = static_cast<std::size_t>(kMaxSoundSeconds * codec->sample_rate) * MovieSound::kChannels;
    bool ok = true;
    while (impl.receive(impl.audio, mError))
    {
        AVFrame* frame = impl.frame;
        // The converter is made for the first frame's sample format (a decoder may tell it only then).
        if (resampler == nullptr && !makeResampler(*codec, *frame, resampler))
        {
            av_frame_unref(frame);
            swr_free(&resampler);
            mError = "its sound track cannot be converted";
            sound = MovieSound();
            return false;
        }
        // This is an upper bound on what the converter can give for the frame. The buffer grows by
        // that much and is cut back to the count really made: with room for 1056 and 1024 made,
        // the last 32 per channel go.
        const int room = swr_get_out_samples(resampler, frame->nb_samples);
        if (room < 0)
        {
            ok = false;
            av_frame_unref(frame);
            break;
        }
        const std::size_t start = sound.mSamples.size();
        sound.mSamples.resize(start + static_cast<std::size_t>(room) * MovieSound::kChannels);
        // Taken after the resize, which may have moved the samples to new memory.
        auto* target = reinterpret_cast<std::uint8_t*>(sound.mSamples.data() + start);
        const int made = swr_convert(resampler, &target, room, const_cast<const std::uint8_t**>(frame->extended_data),
                                     frame->nb_samples);
        av_frame_unref(frame);
        if (made < 0)
        {
            ok = false;
            break;
        }
        sound.mSamples.resize(start + static_cast<std::size_t>(made) * MovieSound::kChannels);
        if (sound.mSamples.size() > maxSamples)
        {
            // Sound past the limit is cut off, and what was read up to there still counts as a
            // success.
            sound.mSamples.resize(maxSamples);
            break;
        }
    }
    swr_free(&resampler);
    // receive() ends the loop the same way for the end and for an error, so mError decides here.
    // On failure the part already decoded is dropped, and the caller gets the whole track or none.
    if (!ok || !mError.empty())
    {
        if (mError.empty())
            mError = "its sound track does not decode";
        sound = MovieSound();
        return false;
    }
    return true;
}

} // namespace Dadez
