#include "QivTunnel/Protocol/TunnelVPNConfiguration.h"
#include "QivTunnel/Protocol/TunnelWire.h"

#include <gtest/gtest.h>

#include <QtCore/QCborArray>

namespace qiv {
namespace {

TEST(TunnelWireTest, FieldsOfTheWrongTypeAreErrorsNotDefaults) {
    QCborMap map;
    map.insert(QStringLiteral("text"), QStringLiteral("abc"));
    map.insert(QStringLiteral("bytes"), QByteArray("abc"));
    map.insert(QStringLiteral("number"), 7);
    EXPECT_EQ(TunnelWire::text(map, "text"), "abc");
    EXPECT_EQ(TunnelWire::bytes(map, "bytes"), (Bytes{'a', 'b', 'c'}));
    EXPECT_EQ(TunnelWire::integer(map, "number"), 7);
    EXPECT_THROW(TunnelWire::text(map, "bytes"), TunnelWireError);
    EXPECT_THROW(TunnelWire::bytes(map, "text"), TunnelWireError);
    EXPECT_THROW(TunnelWire::integer(map, "text"), TunnelWireError);
    EXPECT_THROW(TunnelWire::text(map, "missing"), TunnelWireError);
    EXPECT_FALSE(TunnelWire::optionalText(map, "missing"));
    EXPECT_THROW(TunnelWire::optionalBool(map, "number"), TunnelWireError);
}

TEST(TunnelWireTest, JSONTravelsAsCborAndBytesAreNotJSON) {
    const nlohmann::json value = {{"a", {1, 2.5, "x", nullptr, true}}, {"b", {{"c", -3}}}};
    EXPECT_EQ(TunnelWire::toJSON(TunnelWire::fromJSON(value)), value);
    EXPECT_THROW(TunnelWire::toJSON(QCborValue(QByteArray("x"))), TunnelWireError);
    EXPECT_THROW(TunnelWire::toJSON(QCborMap{{1, 2}}.toCborValue()), TunnelWireError);
    EXPECT_THROW(TunnelWire::fromJSON(nlohmann::json(std::uint64_t{1} << 63)), TunnelWireError);
}

TEST(TunnelVPNConfigurationTest, RoundTripsThroughCbor) {
    TunnelVPNConfiguration c;
    c.identifier = "id-1";
    c.localizedDescription = "Qiv 浏览器";
    c.enabled = true;
    c.protocolConfiguration.providerBundleIdentifier = "com.veltrasso.qiv.tunnel";
    c.protocolConfiguration.serverAddress = "Qiv 浏览器";
    c.protocolConfiguration.providerConfiguration = nlohmann::json{{"k", {{"formatVersion", 2}}}};
    c.protocolConfiguration.disconnectOnSleep = true;
    EXPECT_EQ(TunnelVPNConfiguration::fromCbor(c.toCbor()), c);

    TunnelVPNConfiguration bare;
    EXPECT_EQ(TunnelVPNConfiguration::fromCbor(bare.toCbor()), bare);

    QCborMap withBytes = c.toCbor();
    QCborMap protocol = withBytes.value(QStringLiteral("protocol")).toMap();
    protocol.insert(QStringLiteral("providerConfiguration"), QCborMap{{QStringLiteral("k"), QByteArray("x")}});
    withBytes.insert(QStringLiteral("protocol"), protocol);
    EXPECT_THROW(TunnelVPNConfiguration::fromCbor(withBytes), TunnelWireError);
}

}  // namespace
}  // namespace qiv
