// A level's visual hint: the steps of finger strokes and markers read from the level's hint file
// (HintSteps.h), one number label and one icon label per stroke, the current step, and drawing of
// the strokes over the level through the level's own camera. The play screen owns one for the
// level in play and the level editor one in edit mode; the visual hints screen steps and draws it.
// Recording strokes during an editor test play and the editing operations live in
// VisualHintEditing.cpp.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Containers/SharedPtr.h"
#include "Hints/HintSteps.h"
#include "Math/Color.h"
#include "Math/Vector2.h"
#include "Utilities/Callback.h"

namespace Orvel
{
class Camera;
class SpriteBatch;
class Texture;
class Widget_Label;
class WidgetManager;
} // namespace Orvel

namespace Dadez
{

// What the level world reports to the play screen for every touch it handled.
struct HintTouchReport
{
    enum Kind : int
    {
        Down = 0,
        Moved = 1,
        Up = 2
    };
    int fingerId = 0;
    int kind = Down;
    Orvel::Vector2 previous;
    Orvel::Vector2 current;
    bool cut = false;
    bool rain = false;
    int objectKind = -1;
};

class VisualHint
{
public:
    static constexpr const char* kStrokeTexture = "/Dadez/Textures/hint_stroke.webp";
    static constexpr const char* kEditorTexture = "/Dadez/Textures/editor_line.webp";
    static constexpr float kHalfWidth = 0.45f;
    static const Orvel::Color kCurrentColor;
    static const Orvel::Color kFadedColor;
    static const Orvel::Vector2 kShadowOffset;
    static constexpr float kShadowLabelOffset = 3.0f;

    VisualHint();
    ~VisualHint();
    VisualHint(const VisualHint&) = delete;
    VisualHint& operator=(const VisualHint&) = delete;

    // Play-screen form: the camera supplies position and size.
    void initHints(Orvel::Camera* camera, Orvel::Vector2* referenceSize, const std::string& levelPath, bool recording);
    // Editor form: the two pointers are read and written in place of a camera.
    void initHints(Orvel::Vector2* cameraPosition, Orvel::Vector2* cameraSize, Orvel::Vector2* referenceSize,
                   const std::string& levelPath, bool recording);
    void reset();
    void setEditMode(bool on);
    bool isEditMode() const { return mEditMode; }

    bool hintFileExists() const { return mFileExists; }
    bool hintsLoaded() const { return mHintsLoaded; }
    // Finds the hint file and, with `load`, reads it; `done` runs once the answer is in (see docs).
    void checkHintFileExists(bool load, const Orvel::SharedPtr<Orvel::Callback>& done);
    static int getHintStepType(const std::string& name) { return HintFile::getHintStepType(name); }

    // Writes the recorded steps, or the current ones, to the level's hint file in the user folder.
    bool saveRawHintFingerData();
    bool saveEditorData();

    void createHintLabels(Orvel::WidgetManager* target, Orvel::WidgetManager* templates, int templateId,
                          int firstNewId);
    void destroyHintLabels() { _destroyWidgets(); }
    bool labelsCreated() const { return mLabelsCreated; }
    void update() { _updateHintLabels(); }
    void render(int layer, Orvel::SpriteBatch& batch);

    void setNextStep(bool wrap);
    void setPrevStep(bool wrap);
    void enableGameplayFade(bool on);
    void setShadowHints(bool on);
    std::vector<int> getRenderOrder() const;
    float getHintZDepth(int step, bool shadow) const;
    int getCurrentStep() const { return mCurrentStep; }
    int getStepCount() const { return mSteps.stepCount; }
    const std::vector<HintStep>& getSteps() const { return mSteps.steps; }
    std::vector<HintStep>& getSteps() { return mSteps.steps; }
    bool isStepVisible(int step) const;
    // The number and icon labels of a stroke (null when the labels are not made).
    Orvel::Widget_Label* getNumberLabel(int step, int stroke) const;
    Orvel::Widget_Label* getIconLabel(int step, int stroke) const;
    void setGlobalAlpha(float alpha) { mGlobalAlpha = alpha; }

    // ---- Recording (VisualHintEditing.cpp) --------------------------------------------------
    void onTouchCallback(void* report);
    const std::vector<HintStep>& getRecordedSteps() const { return mRecordedSteps; }
    bool isRecording() const { return mRecording; }

    // ---- Editing (VisualHintEditing.cpp) ----------------------------------------------------
    bool editorSelectObject(const Orvel::Vector2& world);
    void editorSetSelectedPos(const Orvel::Vector2& world);
    Orvel::Vector2* editorGetSelectedObjectPos();
    void editorRemoveCurSelectedPoint();
    void editorAddPoint(const Orvel::Vector2& world);
    void editorReduceCurve();
    void editorDeselectAll();
    int selectedStep() const { return mSelectedStep; }
    int selectedStroke() const { return mSelectedStroke; }
    int selectedPoint() const { return mSelectedPoint; }
    bool labelSelected() const { return mLabelSelected; }

    // ---- Camera ------------------------------------------------------------------------------
    Orvel::Vector2 cameraPosition() const;
    Orvel::Vector2 cameraSize() const;
    void setCameraPosition(const Orvel::Vector2& position);
    void setCameraSize(const Orvel::Vector2& size);
    Orvel::Vector2 worldToScreen(const Orvel::Vector2& world) const;
    Orvel::Vector2 screenToWorld(const Orvel::Vector2& screen) const;

    const std::string& getHintFilePath() const { return mHintFilePath; }

private:
    struct StepWidgets
    {
        std::vector<Orvel::Widget_Label*> numbers;
        std::vector<Orvel::Widget_Label*> icons;
        std::vector<Orvel::Vector2> numberBaseSizes;
    };

    void _initHintsCommon(const std::string& levelPath, bool recording);
    void _onFileExists(void* parameters);
    void _startRead();
    void _onFileRead(void* parameters);
    void _finishLoading();
    void _destroyWidgets();
    void _updateHintLabels();
    void _setCurrentHintStroke(int step);
    float _brightness(int step) const;
    Orvel::Color _strokeColor(int step, bool shadow) const;
    void _renderStrokes(Orvel::SpriteBatch& batch);
    void _drawStroke(Orvel::SpriteBatch& batch, const StrokeInfo& stroke, int step, float z, bool shadow);
    bool _saveHintFile(const std::vector<HintStep>& steps);
    void _editorRender(int layer, Orvel::SpriteBatch& batch);
    StrokeInfo* _selectedStroke();
    void _recordStep(const StrokeInfo& stroke);

    Orvel::Camera* mCamera = nullptr;
    Orvel::Vector2* mCameraPosition = nullptr;
    Orvel::Vector2* mCameraSize = nullptr;
    Orvel::Vector2 mReferenceSize{0.0f, 0.0f};
    std::string mLevelPath;
    std::string mHintFilePath;
    bool mRecording = false;
    Orvel::SharedPtr<Orvel::Callback> mDone;
    int mPendingRequests = 0;
    bool mFileExists = false;
    bool mHintsLoaded = false;
    HintSteps mSteps;
    float mGlobalAlpha = 1.0f;
    bool mGameplayFade = false;
    std::vector<bool> mStepVisible;
    int mCurrentStep = -1;
    std::vector<StepWidgets> mStepWidgets;
    Orvel::WidgetManager* mLabelManager = nullptr;
    bool mLabelsCreated = false;
    Orvel::SharedPtr<Orvel::Texture> mStrokeTexture;
    bool mShadowHints = false;
    std::map<int, StrokeInfo> mOpenStrokes;
    std::vector<HintStep> mRecordedSteps;
    bool mEditMode = false;
    int mSelectedStep = -1;
    int mSelectedStroke = -1;
    int mSelectedPoint = -1;
    bool mLabelSelected = false;
    Orvel::SharedPtr<Orvel::Texture> mEditorTexture;
};

} // namespace Dadez
