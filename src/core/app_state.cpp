#include "core/app_state.h"

#include "kit/image_list_object.h"
#include "kit/popup_menu.h"

AppState::AppState()
    : imageList(std::make_unique<ImageListObject>())
    , layerMenu(std::make_unique<PopupMenu>())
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
    imageList.reset();
    layerMenu.reset();
    bodyCategoryNames.clear();
    faceCategoryNames.clear();
    bodyPictureBytes.clear();
    facePictureBytes.clear();
    bodyImageHandles.clear();
    faceImageHandles.clear();
    selectedBodyBytes.clear();
    selectedFaceBytes.clear();
}
