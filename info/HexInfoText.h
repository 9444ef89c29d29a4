#pragma once
// What the hex information panel's two modules share: its colours, its fonts' sizes and the
// panel's rules for texts (a shadow, or an outline for banners).

#include "common/addons/lib/Auxiliary.h"
#include "common/platform/Dc.h"
#include "common/platform/Gdi.h"
#include "common/vulm/lib/Xc.h"

#include <QString>

#include <algorithm>
#include <array>
#include <memory>

inline constexpr Colour TextColour = WhiteColour;
inline constexpr Colour ShadowColour = BlackColour;
inline constexpr Colour AttentionColour = Rgb(255, 235, 0);
inline constexpr std::array<Colour, 3> FatigueColours = {Rgb(0, 235, 0), Rgb(235, 235, 0),
                                                         Rgb(255, 206, 41)};
inline constexpr Colour BannerRed = Rgb(235, 0, 0);
inline constexpr Colour BannerOrange = Rgb(255, 128, 0);
inline constexpr Colour BannerWhite = WhiteColour;

// Cell heights in pixels: the names font and the bold font (the larger one on large-font
// screens).
inline constexpr int PanelNameFontHeight = 12;
inline constexpr int PanelBoldHeight = 14;
inline constexpr int PanelLargeBoldHeight = 16;

// The terrain's disruption bits in the parameter data.
inline constexpr int DisruptLine = 0x1;
inline constexpr int DisruptCavalry = 0x2;
inline constexpr int DisruptAll = 0x4;

// The narrowest a text of the panel is condensed to.
inline constexpr int MinStretch = 50;

// The font, condensed just enough for the text and its shadow to fit the room: the faces here
// run wider than the ones the boxes were laid out for, and "Strength 100%" would run into the
// box's frame, a five-digit ammunition pool into its name.
inline XCFont Fitted(const XCFont &font, const QString &text, int room)
{
    const auto width = [&text](const XCFont &f) {
        return f.Metrics().horizontalAdvance(text) + 1;
    };
    const int natural = width(font);
    if (natural <= room || room <= 0) return font;
    XCFont fitted = font;
    for (int stretch = std::max(MinStretch, room * 100 / natural); stretch >= MinStretch;
         --stretch) {
        fitted.SetStretch(stretch);
        if (width(fitted) <= room) break;
    }
    return fitted;
}

// Names and texts of the game's files hold one byte per character.
inline QString PanelText(const String &text)
{
    return QString::fromLatin1(text.Text());
}

// The panel's texts stand out from the pictures by a black copy one pixel down and right.
inline void ShadowText(XCDC *dc, const QString &text, const XCRect &rect, unsigned format,
                       Colour colour)
{
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(ShadowColour);
    dc->DrawText(text, {rect._left + 1, rect._top + 1, rect._right + 1, rect._bottom + 1}, format);
    dc->SetTextColor(colour);
    dc->DrawText(text, rect, format);
}

// A transparent picture's mask pass keeps the surface only while the text is black and the
// background white.
inline void TransparentColours(XCDC *dc)
{
    dc->SetTextColor(BlackColour);
    dc->SetBkColor(WhiteColour);
}

// Banners stand out by four black copies one pixel off diagonally.
inline void OutlineText(XCDC *dc, const QString &text, const XCRect &rect, unsigned format,
                        Colour colour)
{
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(ShadowColour);
    for (const int dx : {-1, 1}) {
        for (const int dy : {-1, 1})
            dc->DrawText(text,
                         {rect._left + dx, rect._top + dy, rect._right + dx, rect._bottom + dy},
                         format);
    }
    dc->SetTextColor(colour);
    dc->DrawText(text, rect, format);
}

// A picture's size; a missing picture's is 0.
inline int PictureWidth(const std::unique_ptr<XcPicture> &picture)
{
    return picture->Width();
}

inline int PictureHeight(const std::unique_ptr<XcPicture> &picture)
{
    return picture->Height();
}

// The whole picture with its top-left corner at (x, y).
inline void DrawWhole(XCDC *dc, const XcPicture &picture, int x, int y)
{
    picture.Draw(dc, {x, y, x + picture.Width(), y + picture.Height()}, {0, 0});
}
