#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class ImageListObject;

// Every variable that lives for the whole run, created with its start value before
// the first window exists. The lists are numbered from 1 in the program's terms:
// element i is at index i - 1 here. The canvas keeps its own state (CanvasState).
struct AppState
{
    AppState();
    ~AppState();
    AppState(const AppState &) = delete;
    AppState &operator=(const AppState &) = delete;

    std::unique_ptr<ImageListObject> imageList;  // ImageListObject

    QList<QString> bodyCategoryNames;
    QList<QString> faceCategoryNames;
    int bodyCategoryCount = 0;
    int faceCategoryCount = 0;
    int selectedBodyCategory = 0;
    QString savedBodyVariant;
    QList<QByteArray> bodyPictureBytes;
    QList<QByteArray> facePictureBytes;
    QList<int> bodyImageHandles;
    QList<int> faceImageHandles;

    // Destroys the image list object and releases every list. Runs once; later calls do nothing.
    void release();
    bool released() const { return m_released; }

private:
    bool m_released = false;
};
