#pragma once

#include <QIcon>
#include <QList>

namespace orvane {

// Pictures of the player's buttons, drawn so that they look the same under every icon theme.
enum class PlayerGlyph { kPlayBackwards, kStop, kPause, kPlay, kPrevious, kNext };
QIcon PlayerGlyphIcon(PlayerGlyph glyph);

// The page's image list of the delete and export buttons: delete enabled 0, disabled 1; export
// enabled 2, disabled 3; delete all enabled 4, disabled 5.
QList<QIcon> RecordingActionImages();

}  // namespace orvane
