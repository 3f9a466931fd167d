#pragma once

class NLight;

// The light as the camera, chuck and overlay calibrations use it: the operator's
// intensity and time-out are kept when the calibration starts, the light runs
// bright for it and gets them back when it ends.
class NCalibrationLight
{
public:
    // Keeps the light's current intensity and time-out.
    explicit NCalibrationLight(NLight* light);

    // Intensity 50 and a time-out of 30, then the light on.
    void Raise();
    // The kept intensity and time-out.
    void Restore();

private:
    NLight* mLight;
    double mIntensity;
    int mTimeout;
};
