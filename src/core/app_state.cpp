#include "core/app_state.h"

#include "kit/image_list_object.h"

AppState::AppState()
    : imageList(std::make_unique<ImageListObject>())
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
    bodyCategoryNames.clear();
    faceCategoryNames.clear();
    bodyPictureBytes.clear();
    facePictureBytes.clear();
    bodyImageHandles.clear();
    faceImageHandles.clear();
}
