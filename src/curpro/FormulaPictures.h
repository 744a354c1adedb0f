#pragma once

#include <QImage>
#include <QSize>

// The formula pictures of the coefficient dialog, one per characteristic
// type that has coefficients, drawn black on white with the subscripts
// "уст" on T and I.

// The picture's own size: type 9 164 x 57, type 10 219 x 80, type 11
// 187 x 106; an empty size for the other types.
QSize formulaPictureSize(int type);

// The picture of a type at its own size (24-bit colour); a null image for a
// type without coefficients.
QImage formulaPicture(int type);
