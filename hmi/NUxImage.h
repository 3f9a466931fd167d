#pragma once

#include <string>

#include "DataWidget_types.h"
#include "NStringParam.h"
#include "NUxBinding.h"

// The text of a string parameter as a panel image: a stream URL or a "png64." data
// text formed by the page that owns the parameter. Shown while the text is not
// empty. The panel never writes an image.
class NUxImage : public NUxBinding<UxImage, NStringParam>
{
public:
    NUxImage(NStringParam* param, std::string base);
    ~NUxImage() override;

    void Initialize(std::string prefix) override;

protected:
    void Refresh(NObservable* source, void* data) override;
};
