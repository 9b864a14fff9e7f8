#pragma once
// SAMPLE_DATA: one sample of the calibration maths. The sensor processing
// fills the accelerometer results, the north-seeking solution the gyro
// results. Angles in radians, accelerations in g. Plain value record.

#include <cstdint>

struct SAMPLE_DATA {
    int32_t timeStamp = 0;   // measurement time (UTC seconds), set by the caller
    double inputs[7] = {};   // accel x, y, z (g); three gyro inputs (0); temperature sensor (V)
    double gravity[3] = {};  // gravity unit vector (blended, normalised)
    double toolAxis[3] = {}; // tool axis vector d
    double inclination = 0;
    double axisToolFace = 0; // output, or input when toolFaceGiven is set
    double temperature = 0;  // deg C
    double totalGravity = 0; // length of the blended accelerometer vector (g)
    double totalField = 0;
    double dip = 0;
    double fieldToolFace = 0;
    double gravityToolFace = 0;
    double field[3] = {};      // (1, 0, 0) for every sample
    int16_t toolFaceGiven = 0; // 0 in this system
    double azimuth = 0;        // north-seeking solution
    double resultFit = 0;      // north-seeking solution (final cost)
    double earthRate[3] = {};  // north-seeking solution
    double blendRatio[3] = {}; // blended value / reading (1.0 where the reading is 0)
    double axialReading = 0;   // z reading after inversion, before blending
    double gyroToolFace = 0;   // north-seeking solution
    uint16_t weightRow = 0;    // cost weight row used by the solution
};
