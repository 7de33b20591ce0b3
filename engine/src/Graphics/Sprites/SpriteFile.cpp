/*
 * Takes over the buffer of a finished read, frees it whether or not the read succeeded, and lists
 * the matching children of the root element.
 */
#include "SpriteFile.h"

#include "IO/FileManager.h"
#include "IO/XMLReader.h"

namespace Orvel
{

SpriteFile::SpriteFile(ReadFileCallbackParameters& read)
{
    if (read.result != ResultCode_Success)
    {
        mReadFailed = true;
        delete[] read.buffer;
        read.buffer = nullptr;
        return;
    }
    xmlNodePtr root = XML::loadDocMemory(read.buffer, read.length, "Sprite", mDocument);
    delete[] read.buffer;
    read.buffer = nullptr;
    if (!root)
        return;
    for (xmlNodePtr child = root->children; child; child = child->next)
    {
        // The child list can also hold text and comment nodes, so the node type is tested before
        // the name.
        if (child->type == XML_ELEMENT_NODE
            && xmlStrcmp(child->name, reinterpret_cast<const xmlChar*>("Animation")) == 0)
            mAnimations.push_back(child);
    }
}

SpriteFile::~SpriteFile()
{
    if (mDocument)
        xmlFreeDoc(mDocument);
}

} // namespace Orvel
