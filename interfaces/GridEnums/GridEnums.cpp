// Named integer constants for grid cells, columns, measures and markers.
#include "sdk/plugin_frame.h"

namespace {

// Each constant is a "Name = value" declaration string.
const REALconstant GridCellAlignmentConstants[] = {
    KxConstant("Left = 0"),      KxConstant("Center = 1"),           KxConstant("Right = -1"),
    KxConstant("Truncate = 10"), KxConstant("InheritFromColumn = 20"),
};

// The same values as the first four cell alignments, without InheritFromColumn.
const REALconstant GridColumnAlignmentConstants[] = {
    KxConstant("Left = 0"),
    KxConstant("Center = 1"),
    KxConstant("Right = -1"),
    KxConstant("Truncate = 10"),
};

const REALconstant GridCellFactoryTypeConstants[] = {
    KxConstant("Normal = 0"),       KxConstant("Extended = 1"),      KxConstant("ProgressBar = 2"),
    KxConstant("CheckBox = 3"),     KxConstant("SmallCheckBox = 4"), KxConstant("PopUpMenu = 5"),
};

const REALconstant GridMeasureConstants[] = {
    KxConstant("HeaderHeight = 0"),
    KxConstant("ContentAreaHeight = 1"),
    KxConstant("ContentAreaWidth = 2"),
    KxConstant("ScrollbarWidth = 10"),
};

// These values are written in the plug-in language's &h hexadecimal notation.
const REALconstant GridMarkerPositionConstants[] = {
    KxConstant("None = &h0"),
    KxConstant("TopLeft = &h1"),
    KxConstant("TopRight = &h3"),
};

// Each module holds only constants: its null and zero pairs leave the other member lists empty,
// and CountOf keeps each count tied to its array.
REALmoduleDefinition CellAlignmentModule = {kCurrentREALControlVersion, "CellAlignment", nullptr, 0,
                                            GridCellAlignmentConstants, CountOf(GridCellAlignmentConstants),
                                            nullptr, 0};
REALmoduleDefinition ColumnAlignmentModule = {kCurrentREALControlVersion, "ColumnAlignment", nullptr, 0,
                                              GridColumnAlignmentConstants, CountOf(GridColumnAlignmentConstants),
                                              nullptr, 0};
REALmoduleDefinition CellFactoryTypeModule = {kCurrentREALControlVersion, "CellFactoryType", nullptr, 0,
                                              GridCellFactoryTypeConstants, CountOf(GridCellFactoryTypeConstants),
                                              nullptr, 0};
REALmoduleDefinition GridMeasureModule = {kCurrentREALControlVersion, "GridMeasure", nullptr, 0,
                                          GridMeasureConstants, CountOf(GridMeasureConstants), nullptr, 0};
REALmoduleDefinition GridMarkerPositionModule = {kCurrentREALControlVersion, "GridMarkerPosition", nullptr, 0,
                                                 GridMarkerPositionConstants, CountOf(GridMarkerPositionConstants),
                                                 nullptr, 0};

}  // namespace

// When the gate fails none of the five modules is registered; otherwise all five are, in this
// order.
void PluginEntry() {
    if (!PassesDeclarationGate(REALGetRBVersion())) return;
    REALRegisterModule(&CellAlignmentModule);
    REALRegisterModule(&ColumnAlignmentModule);
    REALRegisterModule(&CellFactoryTypeModule);
    REALRegisterModule(&GridMeasureModule);
    REALRegisterModule(&GridMarkerPositionModule);
}
