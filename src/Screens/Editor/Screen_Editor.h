// The level editor (513): opens a level in editor mode, keeps an editing record per level object,
// and lets the level maker move, turn, link, group, add and remove objects, test-play the level and
// write it back as a level file and an editor metafile.
//
// The editor's side screens (object palette 516, object-definition editor 515) reach it through the
// public calls below on the screen found by id.
//
// The work is split by what it serves: loading and records (Screen_Editor.cpp), the writers
// (Screen_EditorSave.cpp), selection and gestures (Screen_EditorGestures.cpp), the toolbar commands
// (Screen_EditorCommands.cpp), the frame, drawing and screen flow (Screen_EditorFrame.cpp).
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Containers/PropertyList.h"
#include "Containers/SharedPtr.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Color.h"
#include "Math/Vector2.h"
#include "Screens/Common/QelmScreen.h"
#include "Utilities/BroadcastManager.h"

namespace Orvel
{
class Widget_Canvas;
}

namespace Dadez
{

class InteractiveObject;
class VisualHint;
class World;
class WorldObject;

class Screen_Editor : public QelmScreen, public Orvel::MessageReceiver
{
public:
    // Widget ids of the editor's layout.
    enum WidgetId : int
    {
        W_Canvas = 0,
        W_Back = 1,
        W_TestPlay = 2,
        W_NextPage = 3,
        W_PreviousPage = 4,
        W_AddObject = 10,
        W_Remove = 11,
        W_BringToFront = 12,
        W_SendToBack = 13,
        W_Save = 14,
        W_Reload = 15,
        W_Link = 20,
        W_Duplicate = 21,
        W_Snap = 22,
        W_Ghost = 23,
        W_Group = 24,
        W_SelectAll = 30,
        W_Track = 31,
        W_EditObject = 32,
        W_RandomSeed = 33,
        W_VisualHints = 500,
        W_SelectionLabel = 1000,
    };

    enum BatchMode : int
    {
        BM_None = 0,
        BM_Track = 2,
        BM_Duplicate = 3,
    };

    static constexpr const char* kLayout = "/Dadez/Data/SN_Editor.xml";
    static constexpr float kPageSlideTime = 0.15f;
    static constexpr int kPageCount = 4;

    struct SpoutConnection
    {
        std::string spoutName;
        float probability = 1.0f;
    };

    // The editor's record of one level object; the writers and the commands share it.
    struct ObjectData
    {
        std::string filename;
        InteractiveObject* object = nullptr;
        // The level world's record that owns the object (its name and kind live there).
        WorldObject* holder = nullptr;
        Orvel::PropertyList properties;
        Orvel::PropertyList defaultProperties;
        bool visible = true;
        std::vector<SpoutConnection> spoutConnections;
        std::set<std::string> connectedObjects;
        bool usePathPoints = false;
        bool pathEditorDefault = false;
        std::vector<Orvel::Vector2> pathPoints;
    };

    struct SelectedObjData
    {
        Orvel::Vector2 grabOffset;
        Orvel::Vector2 startPosition;
        float startAngle = 0.0f;
    };

    Screen_Editor();
    ~Screen_Editor() override;

    // ---- screen ----
    void loadPropertyList(const Orvel::PropertyList& properties) override;
    void enter() override;
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void beingStacked() override;
    void regainedTop() override;
    void backKeyPressed() override;
    void accelerometerChanged(float x, float y, float z) override;
    void handleEvent(int widgetId, const Orvel::Widget::WidgetActionRet& ret, Orvel::Widget* widget) override;
    bool messageRx(const Orvel::Message& message) override;

    // ---- loading and records ----
    void loadLevel(const std::string& levelPath, const std::string& metaFilePath);
    // Starts making a new object from an object-definition file ("/Dadez/Objects/<name>.hs").
    void addObject(std::string filename);
    // The level object with this name, or null.
    InteractiveObject* getObjectByName(const std::string& name) const;
    // Path editing ended: the object's record takes these points.
    void overridePointListForObject(InteractiveObject* object, const std::vector<Orvel::Vector2>& points);

    // ---- writers ----
    // Writes the level file at the content path `path` into the developer overlay (where the game
    // then finds it) and, when there are groups, the metafile beside it (extension ".editordata");
    // `metafileWritten` tells whether the metafile was written.
    void saveLevel(const std::string& path, bool& metafileWritten);
    bool saveEditorMetafile(const std::string& path);

    // ---- selection ----
    int selectObject(Orvel::Vector2 point, InteractiveObject* startAbove);
    void selectObject(InteractiveObject* object, bool withGroup);
    void removeObject(InteractiveObject* object);

    // ---- what tests and side screens read ----
    bool isReady() const { return mReady; }
    World* world() const { return mWorld.get(); }
    const std::vector<ObjectData>& objects() const { return mObjects; }
    const std::map<InteractiveObject*, SelectedObjData>& selection() const { return mSelection; }
    const std::vector<std::set<InteractiveObject*>>& groups() const { return mGroups; }
    const ObjectData* recordOf(const InteractiveObject* object) const;
    std::string nameOf(const InteractiveObject* object) const;
    Orvel::Vector2 cameraPosition() const { return mCameraPos; }
    Orvel::Vector2 cameraSize() const { return mCameraSize; }
    bool snapping() const { return mSnap; }
    int page() const { return mPage; }
    int batchMode() const { return mBatchMode; }
    bool hidesWhenCovered() const { return mHideWhenCovered; }
    const std::string& levelPath() const { return mLevelPath; }
    // Where a save writes the level file: the developer overlay's copy of the level's content path.
    std::string savedLevelFilePath() const;
    // The content path of the temporary level file test play writes.
    static std::string testPlayLevelFile();
    // Screen points to world units with the current camera.
    Orvel::Vector2 screenToWorld(const Orvel::Vector2& point) const;
    Orvel::Vector2 worldToScreen(const Orvel::Vector2& world) const;

private:
    // ---- loading ----
    void _onHintsLoaded(void* data);
    void _loadLevelPart2(void* failure);
    void _gotDefaultProperties(void* data);
    void _loadedEditorData(void* data);
    void _finishedLoadingWidgets(void* data);
    void _tryFinalLoadStep();
    void _buildUI();
    void _giveWorldItsTextures();
    ObjectData _recordFromLoadedObject(WorldObject& holder);
    void _gotDefaultPropertiesNewObject(void* data);
    void _makeNewObject(const std::string& filename, const Orvel::PropertyList& defaults);
    std::string _getOpenObjectName(const std::string& base);
    InteractiveObject* _getObject(const std::string& name) const;
    ObjectData _getObjectDataCopy(InteractiveObject* object) const;
    ObjectData* _recordOf(const InteractiveObject* object);
    std::vector<ObjectData>::iterator _recordIterator(const InteractiveObject* object);

    // ---- placing objects ----
    static Orvel::Vector2 _positionOf(const InteractiveObject* object);
    static float _angleOf(const InteractiveObject* object);
    void _placeObject(InteractiveObject* object, const Orvel::Vector2& position);
    void _turnObject(InteractiveObject* object, float angle);
    WorldObject* _holderOf(const InteractiveObject* object) const;
    static bool _isCurvedPipe(const InteractiveObject* object);

    // ---- gestures ----
    void _handleCanvasEvent(Orvel::Widget_Canvas* canvas, const Orvel::Widget::WidgetActionRet& ret);
    void _fingerDown(const Orvel::Vector2& touch);
    void _drag(const Orvel::Vector2& current, const Orvel::Vector2& previous);
    void _twoFingers(const Orvel::Vector2& a1, const Orvel::Vector2& a2, const Orvel::Vector2& b1,
                     const Orvel::Vector2& b2);
    void _pinchZoom(const Orvel::Vector2& a1, const Orvel::Vector2& a2, const Orvel::Vector2& b1,
                    const Orvel::Vector2& b2);
    void _rotateSelection(const Orvel::Vector2& a1, const Orvel::Vector2& a2, const Orvel::Vector2& b1,
                          const Orvel::Vector2& b2);
    bool _objectIsHit(const ObjectData& record, const Orvel::Vector2& point) const;
    void _selectGroupMembers(InteractiveObject* object);
    void _deselectGroupMembers(InteractiveObject* object);
    void _updateSelectionOriginalValues();
    Orvel::Vector2 _snapPosition(const Orvel::Vector2& position) const;
    static float _snapAngle(float angle);
    void _updateObjectLabel();
    void _showHideObjectEdit();
    void _selectAll();
    void _enableWidget(int id, bool enabled);
    void _zoom(float zoom);

    // ---- commands ----
    void _toggleLink();
    void _showHideLinkButton();
    void _toggleGroup();
    void _toggleGhost();
    void _toggleSnap();
    void _paste();
    void _pressTrack(ObjectData piece);
    void _continueBatch(InteractiveObject* created);
    void _skipBatchEntry(const std::string& filename);
    void _removeSelected();
    void _changeDrawOrder(bool toFront);
    void _editObject(InteractiveObject* object);
    void _save();
    void _reload();
    void _newRandomSeed();
    void _openPalette();
    void _unlinkEverywhere(InteractiveObject* object);
    static void _shareProbabilities(ObjectData& record);

    // ---- frame, drawing and flow ----
    void _slidePages(float dt);
    // Only the toolbar row in the band (or sliding through it) shows: the other rows wait off it.
    void _showToolbarRowsInBand();
    void _followPathEditorCamera();
    void _drawLevel();
    void _drawObjects();
    void _drawSelection();
    void _drawLinks(const ObjectData& record);
    void _drawLine(const Orvel::Vector2& from, const Orvel::Vector2& to, const Orvel::Color& colour);
    void _drawArrowHeads(const Orvel::Vector2& from, const Orvel::Vector2& to, const Orvel::Color& colour);
    void _drawPath(const std::vector<Orvel::Vector2>& points, InteractiveObject* object);
    Orvel::Color _getObjectHilightColor(InteractiveObject* object) const;
    void _activateVisualHints(bool activate, bool keep);
    void _hideHints(bool unused);
    void _popAllChildScreens();
    void _testPlay();
    void _pageButton(int direction);

    std::unique_ptr<World> mWorld;
    Orvel::Vector2 mCameraPos{0.0f, 0.0f};
    Orvel::Vector2 mCameraSize{0.0f, 0.0f};
    Orvel::SharedPtr<Orvel::Texture> mBackgroundTexture;
    Orvel::SharedPtr<Orvel::Texture> mLineTexture;
    std::string mLevelPath;
    int mBatchMode = BM_None;
    std::vector<Orvel::Vector2> mBatchPositions;
    std::vector<float> mBatchAngles;
    std::vector<std::string> mBatchFilenames;
    std::vector<InteractiveObject*> mBatchSources;
    float mTrackAngle = 0.0f;
    int mBatchIndex = 0;
    std::string mTrackType;
    bool mBatchLaunched = false;
    bool mIsTop = true;
    std::vector<ObjectData> mObjects;
    std::map<InteractiveObject*, SelectedObjData> mSelection;
    float mRotation = 0.0f;
    bool mTwoFingerActive = false;
    Orvel::Vector2 mCentroidOffset{0.0f, 0.0f};
    bool mReady = false;
    bool mLevelLoaded = false;
    bool mWidgetsLoaded = false;
    bool mEditorDataLoaded = false;
    int mNextObjectNumber = 0;
    std::vector<std::string> mFolders;
    float mPageSlideTimer = 0.0f;
    int mPage = 1;
    float mPageSlideDistance = 0.0f;
    float mPageSlideDirection = 1.0f;
    bool mSnap = false;
    std::vector<std::set<InteractiveObject*>> mGroups;
    std::vector<Orvel::Color> mGroupColors;
    bool mHideWhenCovered = true;
    std::unique_ptr<VisualHint> mVisualHint;
    bool mHintsLoaded = false;
    bool mHintsActive = false;
    Orvel::Vector2 mInitialCameraSize{0.0f, 0.0f};

    // The definition asked for by addObject answered (a file that cannot be read never answers).
    bool mNewObjectAnswered = false;
    // The first definition of a track batch has arrived: the next arrival lays the track.
    bool mTrackFirstPiece = false;
    std::string mMetaFile;
    // Screen y of the toolbar band (widget 10's place at load).
    float mToolbarBandY = 0.0f;
};

} // namespace Dadez
