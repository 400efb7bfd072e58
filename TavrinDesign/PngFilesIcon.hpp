#pragma once
// An icon of PNG files in several sizes, read only when the icon is first drawn or
// measured: a symbol a window sets up at its start but seldom shows (a toolbar's
// extension button) decodes nothing until then. The files are read as the PNGs they are,
// so no image plugin is asked what they hold.

#include <QIcon>
#include <QString>
#include <QStringList>

namespace TavrinDesign {

// The icon of `files`, each one size of it; a null icon when none of them exists.
[[nodiscard]] QIcon pngFilesIcon(const QStringList& files);

}  // namespace TavrinDesign
