/*
 * Loads image files into GL textures and allows their pixels to be read back and edited. _readFile
 * requests a file with a property list that tells _fileLoaded what to do: init_tex creates the GL
 * texture, as loadFromFile wants, and keep_buffer retains the pixels, as _getData wants.
 * _fileLoaded decodes by file kind, converts where needed and uploads. When no texture can be
 * made, the manager's error texture is borrowed instead. Both setData methods edit the retained
 * imageBuffer_, which _uploadBuffer then sends to GL whole.
 */
#include "Graphics/Textures/Texture2D.h"

#include "Containers/PropertyList.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/ImageFile.h"
#include "Graphics/Textures/PVRTCDecoder.h"
#include "Graphics/Textures/TextureManager.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"

#include <GLES/gl.h>
#include <webp/decode.h>

#include <cassert>
#include <cstdio>
#include <cstring>

namespace Orvel
{

// Stored in fileName_ after a failed load, it marks name_ as borrowed, so the destructor and
// reload leave that GL texture alone.
const char* const Texture2D::ERROR_TEXTURE_FILE_NAME = "__ERR__";
// Property under which a read carries a scale factor for decoding. Its presence also shows that
// the half-size fallback has been tried.
const char* const Texture2D::TEXTURE_SCALE_KEY = "TextureScale";

namespace
{

bool hasPvrtcExtension()
{
    // Worked out once and kept for the life of the process. The first call needs a current GL
    // context; without one glGetString returns null and the answer stays false.
    static const bool present = []
    {
        const auto* text = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        return text != nullptr && std::strstr(text, "GL_IMG_texture_compression_pvrtc") != nullptr;
    }();
    return present;
}

// The pixels of one decoded file, with how to release them.
struct DecodedImage
{
    const unsigned char* fileData = nullptr; // PVR and ORVT: points into the file's bytes
    unsigned char* pixels = nullptr;         // image and WebP: decoder output
    bool fromImageFile = false;
    WebPDecoderConfig webp{};
    bool fromWebp = false;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pvrFormat = 0;
    uint32_t pvrDataSize = 0;
    // An ORVT file brings its own colorspace, which _fileLoaded copies into the settings before
    // uploading.
    TextureInMemoryColorspace orvtColorspace = TIMC_R8G8B8A8;
    std::string imageError;

    // Decoder output goes back to the decoder that made it. fileData is not released here because
    // it points into bytes owned elsewhere. A conversion may work in place on pixels, so this
    // object has to outlive the upload.
    ~DecodedImage()
    {
        if (fromImageFile)
            freeImageFilePixels(pixels);
        if (fromWebp)
            WebPFreeDecBuffer(&webp.output);
    }
};

bool decodeWebp(const unsigned char* bytes, size_t length, const PropertyList* props, DecodedImage& out)
{
    const bool configured = WebPInitDecoderConfig(&out.webp) != 0;
    // The assert vanishes in release builds, so the failure is tested again below.
    assert(configured && "bRet");
    if (!configured)
        return false;
    out.webp.output.colorspace = MODE_RGBA;
    int width = 0, height = 0;
    const Property* scale = props ? props->getValueForKey(Texture2D::TEXTURE_SCALE_KEY) : nullptr;
    // Scaling needs the target size before decoding, so the header is read first. A 1024x512 image
    // at 0.5 decodes to 512x256; fractions are cut off, so 101 becomes 50.
    if (scale != nullptr)
    {
        if (!WebPGetInfo(bytes, length, &width, &height))
            return false;
        const float s = scale->asFloat();
        out.webp.options.use_scaling = 1;
        out.webp.options.scaled_width = int(s * float(width));
        out.webp.options.scaled_height = int(s * float(height));
        width = out.webp.options.scaled_width;
        height = out.webp.options.scaled_height;
    }
    // Set before decoding so that the destructor frees the output buffer even when WebPDecode
    // fails.
    out.fromWebp = true;
    if (WebPDecode(bytes, length, &out.webp) != VP8_STATUS_OK)
        return false;
    out.pixels = out.webp.output.u.RGBA.rgba;
    // Both are still 0 when no scale was asked for, and the real size is then known only from the
    // decoder's output.
    if (width == 0 && height == 0)
    {
        width = out.webp.output.width;
        height = out.webp.output.height;
    }
    out.width = uint32_t(width);
    out.height = uint32_t(height);
    return out.pixels != nullptr;
}

// Decodes the file's bytes by kind; false when there are no pixels.
bool decodeFile(TextureFileKind kind, const unsigned char* bytes, size_t length, const PropertyList* props,
                DecodedImage& out)
{
    switch (kind)
    {
    case TFK_PVR:
        out.fileData = loadPVR(bytes, length, out.width, out.height, out.pvrFormat, out.pvrDataSize);
        return out.fileData != nullptr;
    case TFK_ORVT:
        out.fileData = loadORVT(bytes, length, out.width, out.height, out.orvtColorspace);
        return out.fileData != nullptr;
    case TFK_WEBP:
        return decodeWebp(bytes, length, props, out);
    case TFK_IMAGE:
        // A truncated or malformed file is refused with its reason before it reaches the decoder.
        out.pixels = decodeImageFile(bytes, length, out.width, out.height, out.imageError);
        out.fromImageFile = true;
        return out.pixels != nullptr;
    }
    return false;
}

void logDecodeError(TextureFileKind kind, const std::string& path, const std::string& reason)
{
    switch (kind)
    {
    case TFK_PVR:
        Logger::printf("Orvel", Logger::LS_ERROR, "error loading compressed image! --> filename:%s\n", path.c_str());
        break;
    case TFK_WEBP:
        Logger::printf("Orvel", Logger::LS_ERROR, "error loading webp image! --> filename:%s\n", path.c_str());
        break;
    case TFK_ORVT:
        Logger::printf("Orvel", Logger::LS_ERROR, "error loading orvel raw texture --> filename:%s\n", path.c_str());
        break;
    case TFK_IMAGE:
        Logger::printf("Orvel", Logger::LS_ERROR, "error loading image!  reason: %s\n  --> filename:%s\n",
                       reason.c_str(), path.c_str());
        break;
    }
}

// The result code is 1 for a loaded texture and 3 when the error texture stands in for it.
void invokeLoad(const SharedPtr<Callback>& callback, const std::string& path, int32_t result)
{
    if (!callback)
        return;
    TextureCallbackParameters params;
    params.path = path;
    params.result = result;
    callback->invoke(&params);
}

} // namespace

// Reads nothing yet: there is no GL texture until loadFromFile has been called and its file has
// arrived.
Texture2D::Texture2D(const std::string& fileName, const TextureSettings& settings)
    : Texture(fileName, settings, TT_TEXTURE_2D)
{
}

Texture2D::~Texture2D()
{
    // After a failed load the GL texture belongs to the error texture.
    if (name_ != NO_TEXTURE && fileName_ != ERROR_TEXTURE_FILE_NAME)
    {
        const GLuint name = GLuint(name_);
        glDeleteTextures(1, &name);
        GraphicsGL::forgetTextureBindings();
    }
}

void Texture2D::loadFromFile(const SharedPtr<Callback>& callback, PlatformPolicy policy)
{
    loadCallback_ = callback;
    policy_ = policy;
    // Clears the kind left by an earlier load; a leftover TFK_PVR would make setData and _getData
    // refuse. The real kind is set once the file arrives.
    fileKind_ = TFK_IMAGE;
    initFromFileName();
}

void Texture2D::initFromFileName()
{
    _readFile(fileName_, 1, 0, policy_, nullptr);
}

void Texture2D::_readFile(const std::string& path, int initTex, int keepBuffer, PlatformPolicy policy,
                          const PropertyList* extra)
{
    PropertyList props;
    if (extra != nullptr)
        props = *extra;
    // Set after copying the extra properties, so these two values win over entries with the same
    // keys.
    props.setValueForKey("init_tex", Property(initTex));
    props.setValueForKey("keep_buffer", Property(keepBuffer));
    FileManager::getInstancePtr()->readFile(path, CreateMemberCallbackPtr(*this, &Texture2D::_fileLoaded), props,
                                            policy);
}

// Receives both first loads and later pixel reads, told apart by the properties sent with the
// request. On success it takes the file's bytes over from the read result, so they are freed on
// whichever path it leaves.
void Texture2D::_fileLoaded(void* readResult)
{
    auto* read = static_cast<ReadFileCallbackParameters*>(readResult);
    Logger::printf("Orvel", Logger::LS_DEBUG, "texture file loaded (%s)\n", fileName_.c_str());
    const PropertyList* props = read->userData;

    if (read->result != 1)
    {
        PlatformManager* platform = PlatformManager::getInstancePtr();
        const bool limitedPhone = platform->mMaxTextureSize == PlatformManager::TS_2048
            && platform->mDeviceType == PlatformManager::DT_PHONE;
        // A phone limited to 2048 textures may lack the file under its own name, so the HD file is
        // requested at half size. The scale key added for that request makes a second failure fall
        // through to _failedToLoad instead of retrying forever.
        if (limitedPhone && (props == nullptr || !props->keyExists(TEXTURE_SCALE_KEY)))
        {
            PropertyList scaled;
            // Copied so that init_tex and keep_buffer still reach the second call.
            if (props != nullptr)
                scaled = *props;
            scaled.setValueForKey(TEXTURE_SCALE_KEY, Property(0.5f));
            const std::string hd = platform->appendSpecificPlatformTagToFilename(read->path, PlatformManager::PSN_HD);
            FileManager::getInstancePtr()->readFile(hd, CreateMemberCallbackPtr(*this, &Texture2D::_fileLoaded), scaled,
                                                    PlatformPolicy(1));
            return;
        }
        _failedToLoad(read->path);
        return;
    }

    // The file's bytes now belong to this function.
    std::unique_ptr<unsigned char[]> fileBytes(read->buffer);
    // Cleared so that the read result no longer points at memory that fileBytes will free.
    read->buffer = nullptr;
    const size_t length = read->length;
    const std::string path = read->path;

    // Taken from the path actually read, which after the fallback differs from fileName_.
    fileKind_ = textureFileKindForPath(path);
    const bool scaleAsked = props != nullptr && props->keyExists(TEXTURE_SCALE_KEY);
    if (scaleAsked && fileKind_ != TFK_WEBP)
    {
        // Only WebP decodes at a scale; any other file found by the half-size fallback loads whole.
        Logger::printf("Orvel", Logger::LS_ERROR, "TextureScale ignored for non-WebP file %s; loading at full scale\n",
                       path.c_str());
    }

    // Missing properties mean an ordinary load: create the texture, keep no pixels.
    const int init = (props && props->keyExists("init_tex")) ? props->getValueForKey("init_tex")->asInt() : 1;
    bool keep = props && props->keyExists("keep_buffer") && props->getValueForKey("keep_buffer")->asInt() == 1;
    // Kept pixels are copied as whole Color values, which matches only R8G8B8A8 data; other
    // colorspaces and compressed blocks have another layout.
    if (settings_.colorspace != TIMC_R8G8B8A8 || fileKind_ == TFK_PVR)
    {
        if (keep)
            Logger::printf("Orvel", Logger::LS_ERROR,
                           "ERROR!  cannot keep buffer on image with colorspace that is not R8G8B8A8!\n");
        keep = false;
    }

    // Declared after fileBytes and so destroyed before it, which matters because fileData points
    // into those bytes.
    DecodedImage image;
    const bool decoded = decodeFile(fileKind_, fileBytes.get(), length, props, image);
    // This decoder's output is separate memory, so the file can be released early to lower peak
    // memory use. PVR and ORVT data are still read from the file's bytes at upload.
    if (fileKind_ == TFK_IMAGE)
        fileBytes.reset();
    // ORVT pixels are uploaded as stored, without conversion, so the settings must follow the
    // file; glFormatForColorspace below picks the GL format from them.
    if (fileKind_ == TFK_ORVT && decoded && image.orvtColorspace != settings_.colorspace)
    {
        settings_.colorspace = image.orvtColorspace;
        settings_.needsReload = true;
    }
    if (!decoded)
    {
        logDecodeError(fileKind_, path, image.imageError);
        // A file that cannot be decoded shows the error texture like a missing one.
        if (init == 1 && name_ == NO_TEXTURE)
            _failedToLoad(path);
        // For a pixel read, with init_tex 0, the existing GL texture is left as it is.
        return;
    }

    const uint32_t potW = nextPowerOfTwo(image.width);
    const uint32_t potH = nextPowerOfTwo(image.height);
    const unsigned char* uploadPixels = image.fileData;
    std::unique_ptr<unsigned char[]> converted;
    // Only these kinds are converted and padded. PVR and ORVT data go to GL as the file holds
    // them, so ORVT pixels must already cover potW by potH.
    if (fileKind_ == TFK_IMAGE || fileKind_ == TFK_WEBP)
    {
        TextureBuffer buffer;
        buffer.data = image.pixels;
        buffer.colorspace = TIMC_R8G8B8A8;
        buffer.alphaState = PIA_STRAIGHT;
        buffer.width = int32_t(image.width);
        buffer.height = int32_t(image.height);
        const ProcessImageOptions option = settings_.grey ? PIO_GREY : (settings_.tint ? PIO_TINT : PIO_NONE);
        unsigned char* result = processImageBufferAndMakePOT(
            buffer, settings_.colorspace, PIBO_ALLOW_IN_PLACE, option,
            settings_.premultiplyAlpha ? PIA_PREMULTIPLY : PIA_STRAIGHT, settings_.alphaClip, settings_.clipColor,
            settings_.clipTolerance, settings_.tintR, settings_.tintG, settings_.tintB, settings_.tintA,
            settings_.tintIntensity);
        // Only a new array is owned here; an in-place result is still released by image.
        if (result != image.pixels)
            converted.reset(result);
        uploadPixels = result;
    }

    if (init == 1)
    {
        // A new name would overwrite and leak an existing one. reload therefore clears name_
        // before loading, and pixel reads skip this block.
        assert(name_ == NO_TEXTURE && "name_ == NO_TEXTURE");
        if (name_ != NO_TEXTURE)
            return;
        GLuint name = 0;
        glGenTextures(1, &name);
        name_ = int32_t(name);
        GraphicsGL::forgetTextureBindings();
        // Does more than set filters: it binds the new texture, so the uploads below land in it.
        // name_ must be set beforehand, or it returns without binding.
        _applySettings();
        if (fileKind_ == TFK_PVR)
        {
            uint32_t error = GL_NO_ERROR;
            const bool twoBpp = image.pvrFormat == PVRTC_2BPP_RGB || image.pvrFormat == PVRTC_2BPP_RGBA;
            // With no data there is nothing to hand to GL, so a GL error code is set by hand to
            // share the report below.
            if (image.pvrDataSize == 0)
            {
                error = GL_INVALID_VALUE;
            }
            else if (hasPvrtcExtension())
            {
                glCompressedTexImage2D(GL_TEXTURE_2D, 0, image.pvrFormat, GLsizei(potW), GLsizei(potH), 0,
                                       GLsizei(image.pvrDataSize), image.fileData);
                error = glGetError();
            }
            else
            {
                // No PVRTC in this GL: decode in software and upload RGBA.
                std::vector<unsigned char> rgba;
                if (decodePVRTC(image.fileData, image.pvrDataSize, image.width, image.height, twoBpp, rgba))
                {
                    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(image.width), GLsizei(image.height), 0, GL_RGBA,
                                 GL_UNSIGNED_BYTE, rgba.data());
                    error = glGetError();
                }
                else
                {
                    error = GL_INVALID_VALUE;
                }
            }
            if (error != GL_NO_ERROR)
            {
                Logger::printf("Orvel", Logger::LS_ERROR,
                               "Error creating gl texture from compressed data for file '%s' --> 0x%04X\n",
                               fileName_.c_str(), error);
            }
        }
        else
        {
            uint32_t format = 0, type = 0;
            glFormatForColorspace(settings_.colorspace, format, type);
            glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), GLsizei(potW), GLsizei(potH), 0, format, type, uploadPixels);
        }
        // size_ keeps the image's size and width_ and height_ the padded one: a 300x200 image
        // gives 512x256 and maxUV_ (0.5859375, 0.78125).
        size_ = Vector2(float(image.width), float(image.height));
        width_ = potW;
        height_ = potH;
        maxUV_ = Vector2(float(image.width) / float(potW), float(image.height) / float(potH));
        // Called only once name, sizes and UVs are set, so the callback can use the texture. It
        // reports fileName_, even if the fallback read another path.
        invokeLoad(loadCallback_, fileName_, 1);
    }

    if (keep && fileKind_ == TFK_IMAGE)
    {
        // These are the converted and padded pixels, equal to what is uploaded. For a 300x200
        // image that makes 512 times 256, or 131072 pixels.
        imageBuffer_ = bufferFromImageData(uploadPixels, potW, potH);
        if (dataCallback_)
        {
            TextureDataCallbackParameters params;
            params.texture = this;
            params.data = imageBuffer_;
            dataCallback_->invoke(&params);
        }
    }
}

// Makes this object show the manager's error texture by copying its GL name and size, with UVs
// spanning it whole. That texture must already exist. path is a reference, so do not pass
// fileName_ itself: it is overwritten before path is reported to the callback.
void Texture2D::_failedToLoad(const std::string& path)
{
    Logger::printf("Orvel", Logger::LS_DEBUG, "FAILED TO FIND TEXTURE: %s\n", path.c_str());
    SharedPtr<Texture> error = TextureManager::getManager()->mErrorTexture;
    assert(error);
    width_ = error->width_;
    height_ = error->height_;
    name_ = error->name_;
    maxUV_ = Vector2(1.0f, 1.0f);
    minUV_ = Vector2(0.0f, 0.0f);
    fileName_ = ERROR_TEXTURE_FILE_NAME;
    invokeLoad(loadCallback_, path, 3);
}

// Copies width times height Color values, so pixels must hold at least that many in R8G8B8A8
// order; _fileLoaded drops keep for other colorspaces.
SharedPtr<PixelBuffer> Texture2D::bufferFromImageData(const unsigned char* pixels, uint32_t width, uint32_t height)
{
    SharedPtr<PixelBuffer> buffer(new PixelBuffer(size_t(width) * height));
    std::memcpy(buffer->data(), pixels, buffer->size() * sizeof(Color));
    return buffer;
}

// Compressed textures are refused without invoking the callback. Retained pixels are delivered at
// once; otherwise the file is read again and _fileLoaded delivers them. dataCallback_ holds one
// callback, so a new disk request replaces the one before it.
void Texture2D::_getData(const SharedPtr<Callback>& callback)
{
    if (fileKind_ == TFK_PVR)
    {
        Logger::printf("Orvel", Logger::LS_ERROR, "cannot get data on compressed texture '%s'!\n", fileName_.c_str());
        return;
    }
    if (imageBuffer_)
    {
        Logger::printf("Orvel", Logger::LS_DEBUG, "Texture2D::_getData() - returning EXISTING data\n");
        Texture::_getData(callback);
        return;
    }
    Logger::printf("Orvel", Logger::LS_DEBUG, "Texture2D::_getData() - reading data from disk\n");
    dataCallback_ = callback;
    _readFile(fileName_, 0, 1, policy_, nullptr);
}

// Sends the whole buffer, even after a small region changed. The fixed RGBA format is right
// because pixels are retained only for R8G8B8A8 textures.
void Texture2D::_uploadBuffer()
{
    if (name_ == NO_TEXTURE || !imageBuffer_)
        return;
    GraphicsGL::bindTexture(uint32_t(name_));
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(width_), GLsizei(height_), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 imageBuffer_->data());
}

void Texture2D::setData(const SharedPtr<PixelBuffer>& pixels)
{
    if (fileKind_ == TFK_PVR)
    {
        Logger::printf("Orvel", Logger::LS_ERROR, "Cannot set data on compressed texture '%s'!\n", fileName_.c_str());
        return;
    }
    // Needs pixels retained by an earlier _getData. The count must match the padded size: 131072
    // for a 300x200 image, not 60000.
    assert(imageBuffer_ && pixels && "data->size() == imageBuffer_->size()");
    if (!imageBuffer_ || !pixels || pixels->size() != imageBuffer_->size())
    {
        Logger::printf("Orvel", Logger::LS_ERROR, "Texture2D::setData - pixel count does not match '%s'\n",
                       fileName_.c_str());
        return;
    }
    *imageBuffer_ = *pixels;
    _uploadBuffer();
}

// Copies a rectangle from pixels, whose rows are srcStride wide, into the retained buffer and
// uploads the result. As with the whole-image version, _getData must have retained the pixels
// first.
void Texture2D::setData(const SharedPtr<PixelBuffer>& pixels, uint32_t srcX, uint32_t srcY, uint32_t dstX,
                        uint32_t dstY, uint32_t width, uint32_t height, uint32_t srcStride)
{
    if (fileKind_ == TFK_PVR)
    {
        Logger::printf("Orvel", Logger::LS_ERROR, "Cannot set data on compressed texture '%s'!\n", fileName_.c_str());
        return;
    }
    // Every edge of both regions is checked against its buffer; a region may reach the right and
    // bottom edges but not pass them.
    const uint64_t srcRows = pixels && srcStride ? pixels->size() / srcStride : 0;
    // The sums are done in 64 bits because 32 would wrap: srcX 4294967295 plus width 2 would
    // become 1 and pass. srcRows counts full rows only, so 1000 pixels at stride 300 give 3, and a
    // stride of 0 gives none.
    const bool srcOk = pixels && uint64_t(srcX) + width <= srcStride && uint64_t(srcY) + height <= srcRows;
    const bool dstOk = imageBuffer_ && imageBuffer_->size() >= uint64_t(width_) * height_
        && uint64_t(dstX) + width <= width_ && uint64_t(dstY) + height <= height_;
    if (!srcOk || !dstOk)
    {
        Logger::printf("Orvel", Logger::LS_ERROR,
                       "Texture2D::setData - region %u,%u %ux%u outside the texture or the source '%s'\n", dstX, dstY,
                       width, height, fileName_.c_str());
        return;
    }
    // Copied row by row because the two buffers differ in row length. With dstX 8, dstY 3 and
    // width_ 256, the row for i = 1 starts at pixel 8 + 4 * 256 = 1032.
    for (uint32_t i = 0; i < height; ++i)
    {
        const Color* from = pixels->data() + srcX + size_t(srcY + i) * srcStride;
        Color* to = imageBuffer_->data() + dstX + size_t(dstY + i) * width_;
        std::memcpy(to, from, size_t(width) * sizeof(Color));
    }
    _uploadBuffer();
}

// Reads the file again rather than uploading imageBuffer_, so edits made through setData do not
// appear in the new GL texture.
void Texture2D::reload(const SharedPtr<Callback>& callback, PlatformPolicy policy)
{
    Logger::printf("Orvel", Logger::LS_DEBUG, "Texture2D::reload( %s )\n", fileName_.c_str());
    if (name_ != NO_TEXTURE && fileName_ != ERROR_TEXTURE_FILE_NAME)
    {
        const GLuint name = GLuint(name_);
        glDeleteTextures(1, &name);
        GraphicsGL::forgetTextureBindings();
    }
    // Has to happen before loading, because _fileLoaded creates a texture only while there is no
    // name. It also lets go of a borrowed error texture without deleting it.
    name_ = NO_TEXTURE;
    loadFromFile(callback, policy);
}

void Texture2D::_applySettings()
{
    _applySamplingParameters();
}

} // namespace Orvel
