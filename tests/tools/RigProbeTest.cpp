// The rig probe the simulated tool follows the simulated rig with: it reads
// the three axes as the rig has them, and a rig that is not there or does
// not answer gives no position and says why.
#include <gtest/gtest.h>

#include "tools/sim/Rig/RigProbe.h"
#include "tools/sim/Rig/RigSim.h"

namespace rigprobetest {

kvsim::RigSimConfig quickRig() {
    kvsim::RigSimConfig config;
    config.port = 0;
    config.moveTimeMs = 0;
    config.lateReplyMs = 300;
    config.azimuth = 10;
    config.dip = -20;
    config.toolFace = 30;
    return config;
}

TEST(RigProbeTest, readsTheThreeAxesAsTheRigHasThem) {
    kvsim::RigSim rig(quickRig());
    ASSERT_TRUE(rig.start()) << rig.error();
    kvsim::RigProbe probe("127.0.0.1", rig.port());
    auto axes = probe.positions();
    ASSERT_TRUE(axes) << probe.error();
    EXPECT_EQ(*axes, (std::array<double, 3>{10, -20, 30}));

    rig.setPosition(1, 270.5);
    axes = probe.positions();
    ASSERT_TRUE(axes) << probe.error();
    EXPECT_EQ((*axes)[0], 270.5) << "read afresh each time";
}

TEST(RigProbeTest, aRigThatIsGoneOrSilentGivesNoPosition) {
    struct Case {
        const char* name;
        kvsim::RigFault fault;
    };
    for (const Case& c :
         {Case{"refused", kvsim::RigFault::RefuseConnection}, Case{"no reply", kvsim::RigFault::NoReply},
          Case{"wrong axis", kvsim::RigFault::WrongAxis}}) {
        SCOPED_TRACE(c.name);
        kvsim::RigSim rig(quickRig());
        ASSERT_TRUE(rig.start()) << rig.error();
        rig.setFault(c.fault);
        kvsim::RigProbe probe("127.0.0.1", rig.port(), 300);
        EXPECT_FALSE(probe.positions());
        EXPECT_FALSE(probe.error().empty());
    }
}

} // namespace rigprobetest
