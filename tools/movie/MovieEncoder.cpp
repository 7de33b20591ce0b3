/*
 * Encodes caller-drawn RGBA pictures, and optionally interleaved 16-bit stereo sound, into an MP4
 * file through FFmpeg. encodeMovie keeps one Writer on its stack and drives it in a fixed order:
 * container context, encoders, output file, header, pictures, sound, trailer. Pictures and sound
 * pass through the same send step and share one frame and one packet, so one stream must be
 * finished before the other starts. A failing step leaves its text in the Writer and returns
 * false; encodeMovie copies that text out, and the destructor releases whatever exists by then.
 */
#include "MovieEncoder.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace DadezTools
{

namespace
{

std::string describe(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The pointers start null so that the destructor can run after a failure at any step. The two
// streams belong to the format context and are not freed on their own.
struct Writer
{
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    std::string error;

    ~Writer()
    {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        // The output file is reached through the format context and is not closed by freeing it,
        // so it must be closed first.
        if (format != nullptr && format->pb != nullptr)
            avio_closep(&format->pb);
        avformat_free_context(format);
    }

    // Returns false so that a caller can record the reason and leave in one statement.
    bool fail(const std::string& what, int code)
    {
        error = what + " (" + describe(code) + ")";
        return false;
    }

    bool openVideo(const MovieSettings& settings)
    {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        if (codec == nullptr)
            return fail("no MPEG-4 encoder", AVERROR_ENCODER_NOT_FOUND);
        videoStream = avformat_new_stream(format, nullptr);
        video = avcodec_alloc_context3(codec);
        video->width = settings.width;
        video->height = settings.height;
        // With one tick per picture, a picture's index is its timestamp: at 24 a second, picture
        // 48 stands at 2 seconds.
        video->time_base = AVRational {1, settings.framesPerSecond};
        video->framerate = AVRational {settings.framesPerSecond, 1};
        video->pix_fmt = AV_PIX_FMT_YUV420P;
        video->bit_rate = settings.videoBitRate;
        video->gop_size = settings.framesPerSecond;
        // Without B-frames packets leave the encoder in display order.
        video->max_b_frames = 0;
        video->thread_count = 1;
        video->flags |= AV_CODEC_FLAG_BITEXACT;
        // MP4 keeps the codec's setup data in the file's header instead of in the packets. The
        // flag must be set before the encoder opens, because that data is made while opening.
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        const int opened = avcodec_open2(video, codec, nullptr);
        if (opened < 0)
            return fail("the picture encoder does not open", opened);
        // Copied after opening, when the setup data exists; the muxer writes its header from this
        // copy.
        avcodec_parameters_from_context(videoStream->codecpar, video);
        videoStream->time_base = video->time_base;
        return true;
    }

    bool openAudio(const MovieSettings& settings)
    {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (codec == nullptr)
            return fail("no AAC encoder", AVERROR_ENCODER_NOT_FOUND);
        audioStream = avformat_new_stream(format, nullptr);
        audio = avcodec_alloc_context3(codec);
        // Planar float means one plane per channel, which is the layout writeSound fills.
        audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        audio->sample_rate = settings.sampleRate;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&audio->ch_layout, &stereo);
        audio->bit_rate = 96000;
        audio->time_base = AVRational {1, settings.sampleRate};
        audio->flags |= AV_CODEC_FLAG_BITEXACT;
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        const int opened = avcodec_open2(audio, codec, nullptr);
        if (opened < 0)
            return fail("the sound encoder does not open", opened);
        avcodec_parameters_from_context(audioStream->codecpar, audio);
        audioStream->time_base = audio->time_base;
        return true;
    }

    // Sends a frame (or the end, with null) and writes every packet the encoder gives back.
    bool send(AVCodecContext* codec, AVStream* stream, AVFrame* input)
    {
        // Packets are drained after each frame, so the encoder has room for the next one.
        const int sent = avcodec_send_frame(codec, input);
        if (sent < 0)
            return fail("a frame is not taken", sent);
        for (;;)
        {
            const int got = avcodec_receive_packet(codec, packet);
            // EAGAIN means that the encoder wants more input, EOF that it is empty after the null
            // frame; both end the loop normally.
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return true;
            if (got < 0)
                return fail("a frame does not encode", got);
            // Writing the header may change the stream's time base. If it became 1/12288, a
            // timestamp of 1 in 1/24 units turns into 512.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // This call takes over the packet's data and leaves the packet blank, so it can be
            // received into again without an unref.
            const int written = av_interleaved_write_frame(format, packet);
            if (written < 0)
                return fail("a packet is not written", written);
        }
    }

    bool writePictures(const MovieSettings& settings, const DrawMovieFrame& draw)
    {
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(settings.width) * settings.height * 4);
        // Both sizes are equal, so this converts only the pixel format: for 320x180 the two colour
        // planes become 160x90.
        scaler = sws_getContext(settings.width, settings.height, AV_PIX_FMT_RGBA, settings.width, settings.height,
                                AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (scaler == nullptr)
            return fail("no picture converter", AVERROR(EINVAL));
        for (int index = 0; index < settings.frameCount; ++index)
        {
            std::fill(rgba.begin(), rgba.end(), std::uint8_t {0});
            draw(index, rgba);
            // The encoder may still hold the last picture's buffer, so each picture gets a new
            // one. The unref also resets the frame's fields, hence the assignments that follow.
            av_frame_unref(frame);
            frame->format = AV_PIX_FMT_YUV420P;
            frame->width = settings.width;
            frame->height = settings.height;
            if (av_frame_get_buffer(frame, 0) < 0)
                return fail("out of memory", AVERROR(ENOMEM));
            const std::uint8_t* source[1] = {rgba.data()};
            const int stride[1] = {settings.width * 4};
            sws_scale(scaler, source, stride, 0, settings.height, frame->data, frame->linesize);
            frame->pts = index;
            if (!send(video, videoStream, frame))
                return false;
        }
        av_frame_unref(frame);
        return send(video, videoStream, nullptr);
    }

    bool writeSound(const std::vector<std::int16_t>& stereo)
    {
        // The encoder sets frame_size when it opens; zero means that it takes frames of any
        // length.
        const int chunk = audio->frame_size > 0 ? audio->frame_size : 1024;
        const std::size_t total = stereo.size() / 2;
        for (std::size_t start = 0; start < total; start += static_cast<std::size_t>(chunk))
        {
            const int count = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(chunk), total - start));
            av_frame_unref(frame);
            frame->format = AV_SAMPLE_FMT_FLTP;
            // Frames are always full, and the last is padded with silence: 88200 samples in chunks
            // of 1024 make 87 frames, the last with 136 real samples and 888 zeros.
            frame->nb_samples = chunk;
            frame->sample_rate = audio->sample_rate;
            av_channel_layout_copy(&frame->ch_layout, &audio->ch_layout);
            if (av_frame_get_buffer(frame, 0) < 0)
                return fail("out of memory", AVERROR(ENOMEM));
            for (int side = 0; side < 2; ++side)
            {
                auto* out = reinterpret_cast<float*>(frame->data[side]);
                for (int i = 0; i < chunk; ++i)
                    out[i] = i < count ? stereo[(start + static_cast<std::size_t>(i)) * 2 + side] / 32768.0f : 0.0f;
            }
            frame->pts = static_cast<std::int64_t>(start);
            if (!send(audio, audioStream, frame))
                return false;
        }
        av_frame_unref(frame);
        return send(audio, audioStream, nullptr);
    }
};

} // namespace

bool encodeMovie(const std::string& path, const MovieSettings& settings, const DrawMovieFrame& draw,
                 const std::vector<std::int16_t>& stereo, std::string* error)
{
    av_log_set_level(AV_LOG_ERROR);
    Writer writer;
    auto failed = [&] {
        if (error != nullptr)
            *error = writer.error;
        return false;
    };
    const int made = avformat_alloc_output_context2(&writer.format, nullptr, "mp4", path.c_str());
    if (made < 0 || writer.format == nullptr)
    {
        writer.fail("no MP4 writer", made);
        return failed();
    }
    writer.format->flags |= AVFMT_FLAG_BITEXACT;
    writer.frame = av_frame_alloc();
    writer.packet = av_packet_alloc();
    // Streams must exist before the header is written. Without sound the audio context stays null,
    // which later skips writeSound.
    if (!writer.openVideo(settings) || (!stereo.empty() && !writer.openAudio(settings)))
        return failed();
    // The file is opened after the encoders, so an encoder that does not open leaves an existing
    // file untouched.
    const int opened = avio_open(&writer.format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (opened < 0)
    {
        writer.fail("cannot write " + path, opened);
        return failed();
    }
    const int header = avformat_write_header(writer.format, nullptr);
    if (header < 0)
    {
        writer.fail("the file's header is not written", header);
        return failed();
    }
    // The pictures are handed over before the sound; the interleaving write queues packets and
    // orders them by time across the streams.
    if (!writer.writePictures(settings, draw) || (writer.audio != nullptr && !writer.writeSound(stereo)))
        return failed();
    // Flushes the queued packets and writes the index, without which an MP4 file does not play.
    const int trailer = av_write_trailer(writer.format);
    if (trailer < 0)
    {
        writer.fail("the file's index is not written", trailer);
        return failed();
    }
    return true;
}

} // namespace DadezTools
