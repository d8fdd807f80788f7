#pragma once
// The framework's stock images: the icons of message windows by kind, the pictures of their answers, the
// information image of balloon help and the picture of a font field's button. They are pictures of our own
// among the program's bitmap resources, each drawn the first time its resource is looked up; start-up binds
// each stock CommandImage to its resource number, and the image is decoded the first time it is drawn.

#include <cstdint>

class CommandImage;

enum class StockImage : int32_t {
    MessageError,
    MessageInformation,
    MessageWarning,
    MessageQuestion,
    MessageStop,
    MessageWarning2,
    MessageInformation2,
    AnswerOk,
    AnswerCancel,
    AnswerYes,
    AnswerNo,
    AnswerRetry,
    AnswerAbort,
    AnswerContinue,
    BalloonInformation,
    FontBrowse, // a letter A: the font field's button that opens the font picker
    Count
};

// The bitmap resource numbers of the stock images, in the order above.
inline constexpr int32_t STOCK_IMAGE_RESOURCE_FIRST = 2200;
inline constexpr int32_t STOCK_IMAGE_SIZE = 32;

// Puts the pictures among the program's resources (once) and binds every stock image to its number.
void stock_images_load();
// The stock image; bound to its resource once stock_images_load has run.
CommandImage& stock_image_get(StockImage image);

// ---- Dialog builder: stock images by name ----
// The stock image the dialog builder and its description language name: "Accept", "Cancel", "No",
// "Abort", "Exit" and "Help" (compared without regard to case); null for any other name.
CommandImage* stock_image_named(const char* name);
