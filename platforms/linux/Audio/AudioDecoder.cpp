/*
 * Turns WAV and Ogg Vorbis data into interleaved float samples, either whole from memory into a
 * PcmSound or piece by piece from a file through a StreamDecoder. Both ways choose the format by
 * the leading bytes, not by the file name, and report failures as an AudioResult. WavReader parses
 * and converts WAV data, while stb_vorbis decodes Ogg. A stream reaches the caller only after its
 * own open() succeeded, which seek() and read() rely on.
 */
#include "Audio/AudioDecoder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Audio/WavReader.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace Dadez
{

using namespace Orvel;

namespace
{

// The limit counts samples over all channels: 268,435,456 in total, so a stereo sound may have at
// most 134,217,728 frames.
constexpr std::size_t kMaxDecodedSamples = std::size_t(1) << 28; // 1 GiB of floats: beyond is corrupt

bool looksLikeOgg(const std::uint8_t* data, std::size_t size)
{
    return data && size >= 4 && std::memcmp(data, "OggS", 4) == 0;
}

AudioResult decodeWav(const std::uint8_t* data, std::size_t size, PcmSound* sound)
{
    WavInfo info;
    // The size is passed twice because the bytes at hand are the whole file; the file stream
    // passes a shorter head and the full length.
    AudioResult result = WavReader::parse(data, size, size, &info);
    if (result != AUDIO_OK)
        return result;
    const std::size_t samples = info.mFrames * static_cast<std::size_t>(info.mChannels);
    // Checked before the resize, so a header claiming a huge length gives an error instead of a
    // huge allocation.
    if (samples > kMaxDecodedSamples)
        return AUDIO_ERR_MEMORY;
    sound->mChannels = info.mChannels;
    sound->mSampleRate = info.mSampleRate;
    sound->mFrames = info.mFrames;
    sound->mSamples.resize(samples);
    WavReader::convert(info, data + info.mDataOffset, info.mFrames, sound->mSamples.data());
    return AUDIO_OK;
}

AudioResult decodeOgg(const std::uint8_t* data, std::size_t size, PcmSound* sound)
{
    // stb_vorbis takes the length as an int, so a larger size would not survive the cast below.
    if (size > static_cast<std::size_t>(INT32_MAX))
        return AUDIO_ERR_FORMAT;
    int error = 0;
    stb_vorbis* vorbis = stb_vorbis_open_memory(data, static_cast<int>(size), &error, nullptr);
    if (!vorbis)
        return AUDIO_ERR_FILE_BAD;
    const stb_vorbis_info vinfo = stb_vorbis_get_info(vorbis);
    if (vinfo.channels < 1 || vinfo.channels > 2 || vinfo.sample_rate < 1000 || vinfo.sample_rate > 384000)
    {
        stb_vorbis_close(vorbis);
        return AUDIO_ERR_FORMAT;
    }
    sound->mChannels = vinfo.channels;
    sound->mSampleRate = static_cast<int>(vinfo.sample_rate);
    sound->mSamples.clear();
    // Decode block by block rather than trusting the declared length of a possibly corrupt file.
    std::vector<float> block(4096 * static_cast<std::size_t>(vinfo.channels));
    for (;;)
    {
        // The call takes the room in floats but returns frames per channel. For stereo the block
        // holds 8192 floats, so a full block returns 4096 frames and count is 8192 again. Zero
        // frames ends the loop.
        const int frames = stb_vorbis_get_samples_float_interleaved(vorbis, vinfo.channels, block.data(),
                                                                    static_cast<int>(block.size()));
        if (frames <= 0)
            break;
        const std::size_t count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(vinfo.channels);
        if (sound->mSamples.size() + count > kMaxDecodedSamples)
        {
            stb_vorbis_close(vorbis);
            return AUDIO_ERR_MEMORY;
        }
        sound->mSamples.insert(sound->mSamples.end(), block.begin(), block.begin() + static_cast<long>(count));
    }
    stb_vorbis_close(vorbis);
    // Counted from what was really decoded: 20,000 stereo samples make 10,000 frames. A file that
    // opens but yields no samples is reported as bad.
    sound->mFrames = sound->mSamples.size() / static_cast<std::size_t>(sound->mChannels);
    return sound->mFrames > 0 ? AUDIO_OK : AUDIO_ERR_FILE_BAD;
}

// Streams WAV frames from a file it owns. mPosition is the next frame to read and must move
// together with the file position, since read() works out from it how much is left.
class WavFileStream : public StreamDecoder
{
public:
    AudioResult open(std::FILE* file)
    {
        // Ownership is taken before anything can fail, so the destructor closes the file on every
        // error path.
        mFile = file;
        if (std::fseek(mFile, 0, SEEK_END) != 0)
            return AUDIO_ERR_FILE_BAD;
        const long total = std::ftell(mFile);
        if (total < 0 || std::fseek(mFile, 0, SEEK_SET) != 0)
            return AUDIO_ERR_FILE_BAD;
        std::vector<std::uint8_t> head(static_cast<std::size_t>(total) < kHeadBytes ? static_cast<std::size_t>(total)
                                                                                    : kHeadBytes);
        if (std::fread(head.data(), 1, head.size(), mFile) != head.size())
            return AUDIO_ERR_FILE_BAD;
        // Only up to 64 KiB of the file is read for the header; the full length goes along because
        // the sample data may reach far beyond that head.
        AudioResult result = WavReader::parse(head.data(), head.size(), static_cast<std::size_t>(total), &mInfo);
        if (result != AUDIO_OK)
            return result;
        mChannels = mInfo.mChannels;
        mSampleRate = mInfo.mSampleRate;
        mLengthFrames = mInfo.mFrames;
        // Reading the head left the file position past the header, so it is put on the first frame
        // here.
        return seek(0) ? AUDIO_OK : AUDIO_ERR_FILE_BAD;
    }

    ~WavFileStream() override
    {
        if (mFile)
            std::fclose(mFile);
    }

    bool seek(std::uint64_t frame) override
    {
        // A frame equal to the length is accepted and means the end, where read() gives 0. With
        // data at byte 44 and 4 bytes a frame, frame 1000 lies at byte 4044.
        if (frame > mLengthFrames)
            return false;
        mPosition = frame;
        const std::uint64_t offset = mInfo.mDataOffset + frame * mInfo.bytesPerFrame();
        return std::fseek(mFile, static_cast<long>(offset), SEEK_SET) == 0;
    }

    std::size_t read(float* out, std::size_t frames) override
    {
        const std::uint64_t left = mLengthFrames - mPosition;
        // Clamped so that chunks stored after the sample data are not played as sound.
        if (frames > left)
            frames = static_cast<std::size_t>(left);
        mBytes.resize(frames * mInfo.bytesPerFrame());
        // Integer division keeps whole frames only: 10 bytes read at 4 bytes a frame count as 2
        // frames.
        const std::size_t got = std::fread(mBytes.data(), 1, mBytes.size(), mFile) / mInfo.bytesPerFrame();
        WavReader::convert(mInfo, mBytes.data(), got, out);
        mPosition += got;
        return got;
    }

    // Capacity rather than size, because the buffer keeps its largest allocation when a later read
    // is smaller.
    std::size_t codecBytes() const override { return sizeof(*this) + mBytes.capacity(); }

private:
    static constexpr std::size_t kHeadBytes = 64 * 1024;
    std::FILE* mFile = nullptr;
    WavInfo mInfo;
    std::uint64_t mPosition = 0;
    std::vector<std::uint8_t> mBytes;
};

// Streams Ogg frames through a stb_vorbis handle that opens the file itself and keeps the
// position; the destructor closes it, also after a refused format.
class OggFileStream : public StreamDecoder
{
public:
    AudioResult open(const char* path)
    {
        int error = 0;
        mVorbis = stb_vorbis_open_filename(path, &error, nullptr);
        if (!mVorbis)
            return AUDIO_ERR_FILE_BAD;
        const stb_vorbis_info vinfo = stb_vorbis_get_info(mVorbis);
        if (vinfo.channels < 1 || vinfo.channels > 2 || vinfo.sample_rate < 1000 || vinfo.sample_rate > 384000)
            return AUDIO_ERR_FORMAT;
        mChannels = vinfo.channels;
        mSampleRate = static_cast<int>(vinfo.sample_rate);
        // The length is in samples per channel, which is frames here; 0 means it could not be
        // determined, and the file is refused.
        mLengthFrames = stb_vorbis_stream_length_in_samples(mVorbis);
        mCodecBytes = static_cast<std::size_t>(vinfo.setup_memory_required + vinfo.temp_memory_required);
        return mLengthFrames > 0 ? AUDIO_OK : AUDIO_ERR_FILE_BAD;
    }

    ~OggFileStream() override
    {
        if (mVorbis)
            stb_vorbis_close(mVorbis);
    }

    bool seek(std::uint64_t frame) override
    {
        // The length comes from a 32-bit count, so once the frame is within it the cast to
        // unsigned loses nothing.
        return frame <= mLengthFrames && stb_vorbis_seek(mVorbis, static_cast<unsigned>(frame)) != 0;
    }

    std::size_t read(float* out, std::size_t frames) override
    {
        // The room is given in floats: 512 stereo frames ask for 1024, so out must hold frames
        // times channels.
        const int got
            = stb_vorbis_get_samples_float_interleaved(mVorbis, mChannels, out, static_cast<int>(frames) * mChannels);
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }

    std::size_t codecBytes() const override { return sizeof(*this) + mCodecBytes; }

private:
    stb_vorbis* mVorbis = nullptr;
    std::size_t mCodecBytes = 0;
};

} // namespace

// The sound is emptied before the format is looked at, so nothing of an earlier decode remains
// when this one fails.
AudioResult decodeSoundFromMemory(const std::uint8_t* data, std::size_t size, PcmSound* sound)
{
    if (!data || !sound)
        return AUDIO_ERR_INVALID_PARAM;
    *sound = PcmSound{};
    if (WavReader::looksLikeWav(data, size))
        return decodeWav(data, size, sound);
    if (looksLikeOgg(data, size))
        return decodeOgg(data, size, sound);
    return AUDIO_ERR_FORMAT;
}

// The caller's decoder is reset first and filled only on success, so it is null after any later
// error.
AudioResult StreamDecoder::open(const char* path, std::unique_ptr<StreamDecoder>* decoder)
{
    if (!path || !decoder)
        return AUDIO_ERR_INVALID_PARAM;
    decoder->reset();
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return AUDIO_ERR_FILE_NOT_FOUND;
    std::uint8_t magic[12] = {};
    const std::size_t got = std::fread(magic, 1, sizeof magic, file);
    // A file shorter than 12 bytes is no special case: both format tests get the count actually
    // read.
    if (WavReader::looksLikeWav(magic, got))
    {
        auto wav = std::make_unique<WavFileStream>();
        AudioResult result = wav->open(file); // the stream owns the file from here
        if (result == AUDIO_OK)
            *decoder = std::move(wav);
        return result;
    }
    // The Ogg stream opens the file again by its path, so this handle is closed here, for an
    // unknown format as well.
    std::fclose(file);
    if (looksLikeOgg(magic, got))
    {
        auto ogg = std::make_unique<OggFileStream>();
        AudioResult result = ogg->open(path);
        if (result == AUDIO_OK)
            *decoder = std::move(ogg);
        return result;
    }
    return AUDIO_ERR_FORMAT;
}

} // namespace Dadez
