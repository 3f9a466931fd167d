/*
 * Shows a string parameter as an image: the text is placed under its URI at binding, then sent
 * again when the parameter changes.
 */
#include "NUxImage.h"

using NUxFields::CreateUpdateIfNeeded;
using NUxFields::Place;

NUxImage::NUxImage(NStringParam* param, std::string base) : NUxBinding(param, std::move(base))
{
    Bind();
}

NUxImage::~NUxImage()
{
    Unbind();
}

void NUxImage::Initialize(std::string prefix)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    Place(image_data, mParam->GetValue(), prefix + "ImageString");
    // Hidden until a notification brings a text.
    Place(visible, false, prefix + "Visible");
    __isset.visible = true;
}

void NUxImage::Refresh(NObservable* source, void*)
{
    // Only the parameter's own notification may reveal the image.
    if (source != mParam)
        return;
    const std::string text = mParam->GetValue();
    CreateUpdateIfNeeded(image_data, text);
    // Emptying the text hides the image again.
    CreateUpdateIfNeeded(visible, !text.empty());
}
