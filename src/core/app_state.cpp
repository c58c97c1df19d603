/*
 * Starts the run-long state with zero-filled id lists, 100 for pictures and 2 for captions, and
 * ends it once.
 */
#include "core/app_state.h"

#include "kit/popup_menu.h"

AppState::AppState()
    : layerMenu(std::make_unique<PopupMenu>())
    , pictureObjectIds(kPictureSlots, 0)
    , captionObjectIds(kCaptionSlots, 0)
{
}

AppState::~AppState()
{
    release();
}

void AppState::release()
{
    if (m_released)
        return;
    m_released = true;
    layerMenu.reset();
    selectedBodyBytes.clear();
    selectedFaceBytes.clear();
}
