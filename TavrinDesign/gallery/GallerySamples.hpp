#pragma once
// The sample figures of the component renders, all taken at the gallery's sample moment.

#include <QWidget>

#include <memory>

namespace TavrinDesign::GallerySamples {

std::unique_ptr<QWidget> sampleDial();
std::unique_ptr<QWidget> sampleScale();
std::unique_ptr<QWidget> sampleTraceStrip();
std::unique_ptr<QWidget> sampleHistoryLine();

}  // namespace TavrinDesign::GallerySamples
