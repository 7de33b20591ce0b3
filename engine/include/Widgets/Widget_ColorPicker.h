// A grid of colour swatches: hue columns, rows from light through the pure hues to dark, and a grey
// column last. A finger that goes down or moves on the grid selects the swatch under it; the pick is
// reported at once or only when the finger lifts. Code can select the swatch nearest to a colour.
#pragma once

#include <vector>

#include "Widgets/Widget.h"
#include "Math/Color.h"

namespace Orvel
{

class Widget_ColorPicker : public Widget
{
public:
    Widget_ColorPicker(int id, Vector2 pos, Vector2 size);
    ~Widget_ColorPicker() override;

    // Recomputes the cell size and every swatch colour from the counts, edge amount and padding.
    void _setupColorSwatches();
    // Selects the swatch nearest to the colour (none when all are 1000 or more apart, squared RGB);
    // with fire the next update reports it.
    void setSelection(const Color& colour, bool fire);
    // The swatch colour of column c, row r.
    const Color& getSwatch(int column, int row) const;
    bool hasSelectedSwatch() const;

    void draw(SpriteBatch* batch) override;
    bool update(float dt, WidgetActionRet& ret) override;
    void setProperties(const PropertyList& properties) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* info) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* info) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* info) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* info) override;
    void releaseFingerUp(int fingerId, FingerInfo* info) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* info) override;
    void notifyFingerLost(int fingerId, FingerInfo* info) override;

    int mRows = 0;
    int mColumns = 0;
    std::vector<Color> mSwatches;
    int mEdgePadding = 0;
    float mEdgeAmount = 0.0f;
    Vector2 mCellSize;
    bool mSelectionChanged = false;
    int mSelectedColumn = 0;
    int mSelectedRow = 0;
    bool mFireOnUp = false;
    bool mFirePending = false;
    Vector2 mIconDrawSize{1.0f, 1.0f};

private:
    void _updateFinger(FingerInfo* info);
    Vector2 _swatchCentre(int column, int row) const;
};

} // namespace Orvel
