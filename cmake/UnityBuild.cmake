# Unity builds (-DCMAKE_UNITY_BUILD=ON, as the test script uses them) compile
# a target's sources in batches, one translation unit each. Files whose own
# helpers share a name with another file's of the same target are compiled
# on their own; list them here, relative to the source root.
set(KV_UNITY_OWN_UNIT
  Application/Forms/ExpertSettings.cpp
  Application/Forms/SettingsForm.cpp
  Application/MainForm.cpp
  Application/Results.cpp
  DeviceLibrary/DepthCollection/DepthOffset.cpp
  DeviceLibrary/DepthCollection/DepthTracker.cpp
  DeviceLibrary/DepthCollection/WirelineEngineeringWDT.cpp
  DeviceLibrary/DeviceSettings/DisplaySettingsEx.cpp
  DeviceLibrary/DeviceSettings/OptionSettings.cpp
  DeviceLibrary/Kernel/LongProgress.cpp
  DeviceLibrary/LongProgress/AutoConnect/AutoConnectToolSetup.cpp
  DeviceLibrary/Models/ContGyroUpdateModel.cpp
  DeviceLibrary/Models/DigestHeaderModel.cpp
  DeviceLibrary/Models/GyroDataModel.cpp
  DeviceLibrary/Models/NSProcessedData.cpp
  DeviceLibrary/Models/StatusModel.cpp
  DeviceLibrary/Models/SurveySettingsModel.cpp
  DeviceLibrary/Models/SystemInfoModel.cpp
  DeviceLibrary/Public/UpholeModem.cpp
  DeviceLibrary/SurveyData/NSStation.cpp
  DeviceLibrary/SurveyData/StationPosition.cpp
  DeviceLibrary/lib/common/NS2DProcess.cpp
  Platform/Qt/ReportPage.cpp
  tests/Application/Check/DirectionGridPresenterTest.cpp
  tests/Application/Check/DirectionResultsTest.cpp
  tests/Application/Check/KolvexDirectionTest.cpp
  tests/Application/Check/KolvexDirectionsTest.cpp
  tests/Application/Check/KolvexThresholdsTest.cpp
  tests/Application/MainTest.cpp
  tests/Application/ResultsTest.cpp
  tests/Application/Settings/KolvexSettingsTest.cpp
  tests/Application/Settings/StickyKolvexSettingsTest.cpp
  tests/DeviceLibrary/Actions/ToolActions/ToolActionsTest.cpp
  tests/DeviceLibrary/Data/DataProcessorTest.cpp
  tests/DeviceLibrary/Data/QZDataProcessorTest.cpp
  tests/DeviceLibrary/DepthCollection/Wireline4GEncoderTest.cpp
  tests/DeviceLibrary/Forms/LongProgressFormTest.cpp
  tests/DeviceLibrary/Models/ProcessedAndSettingsModelTest.cpp
  tests/DeviceLibrary/Presenters/NorthSeekingGridPresenterTest.cpp
  tests/DeviceLibrary/Presenters/QZPresenterTest.cpp
  tests/DeviceLibrary/Presenters/StationPrinterTest.cpp
  tests/DeviceLibrary/QZCommunicators/SurveyPromptsTest.cpp
  tests/DeviceLibrary/QZCommunicators/ToolRoutinesTest.cpp
  tests/DeviceLibrary/SurveyData/ContinuousSectionCalculatorTest.cpp
  tests/DeviceLibrary/SurveyData/StationOrientationTest.cpp
  tests/DeviceLibrary/SurveyData/TrajectoryTest.cpp
  tests/DeviceLibrary/ToolInfo/CalibrationLoaderTest.cpp
  tests/DeviceLibrary/ToolInfo/ToolCalibrationEndToEndTest.cpp
  tests/DeviceLibrary/lib/common/NS2DProcessTest.cpp
  tests/tools/SerialEndToEndTest.cpp
  tools/Screenshots/ResultsShot.cpp
  tools/sim/Depth/Wireline4GSim.cpp
)

# Called at the end of the top-level list file, once every target exists:
# source properties belong to each folder that builds the file.
function(kv_apply_unity_exclusions)
  set(files)
  foreach(f IN LISTS KV_UNITY_OWN_UNIT)
    list(APPEND files ${PROJECT_SOURCE_DIR}/${f})
  endforeach()
  set(dirs ${PROJECT_SOURCE_DIR})
  set(pending ${PROJECT_SOURCE_DIR})
  while(pending)
    list(POP_FRONT pending dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    list(APPEND pending ${subdirs})
  endwhile()
  set_source_files_properties(${files} DIRECTORY ${dirs} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
