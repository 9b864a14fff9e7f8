#pragma once
// Sensor processing of the calibration library: one sample of raw
// accelerometer readings and the temperature sensor voltage becomes the
// calibrated gravity unit vector, inclination, gravity tool face and tool
// temperature, using the process-wide current calibration.
//
// Runs on the tool thread only; the current calibration pointer and the
// inclination reference are process-wide and unguarded. The owner of the
// current record keeps it alive while processing runs.

#include "DeviceLibrary/lib/common/SampleData.h"

class CALIBRATION_DATA;

/// The current calibration (not owned; nullptr = none).
void vSetCurrentCalibration(const CALIBRATION_DATA* pCal);
const CALIBRATION_DATA* pGetCurrentCalibration();

/// Selects the one inclination reference this system uses
/// (inclination = pi - acos(d_z)); called before every sample.
void vSetInclinationReference();

/// Processes one sample in place. 0 when every result is a finite number;
/// 1 when there is no current calibration, the maths raised, or a result
/// the system reads (gravity vector, tool axis, inclination, tool faces,
/// temperature, total gravity) is NaN or infinite. On failure the sample
/// may be partly filled.
int iProcessSample(SAMPLE_DATA& sample, bool bTwoAxis);

/// Step 1: temperature and calibrated accelerometer vector from the seven
/// inputs, with the current calibration (the overload names one).
void vApplyCalibration(const double inputs[7], double accel[3], double& temperature);
void vApplyCalibration(const CALIBRATION_DATA& cal, const double inputs[7], double accel[3],
                       double& temperature);

/// Steps 3 to 8: vectors and angles from a field and an accelerometer
/// vector (both changed in place: normalised). blend may be nullptr.
void vComputeOrientation(double field[3], double accel[3], double toolAxis[3], double gravity[3],
                         double* blend, double& fieldToolFace, double& gravityToolFace, double& totalGravity,
                         double& totalField, double& dip, bool bTwoAxis);

/// Divides v in place by its length and returns the length; a zero vector
/// is left as it is and 0 returned.
double dNormalise(double v[3]);
