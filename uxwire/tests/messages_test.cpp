// Producers, consumers and the response processor on their own, and the limits
// that decoding a received body keeps.

#include "AmqpAddress.h"
#include "KestovaServiceException.h"
#include "KestovaServiceMessageProducer.h"
#include "KestovaServiceResponseProcessor.h"
#include "KestovaServiceTMessageConsumer.h"
#include "KestovaServiceTMessageProducer.h"
#include "ThriftBody.h"

#include "wire_support.h"

#include <UxServerCommand_types.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>

using namespace Kestova::Services::Connector;

namespace
{

using ValueProducer = KestovaServiceTMessageProducer<UxGetSetValue>;

// A producer that gives up sooner than the 6 s of the system.
class QuickProducer : public KestovaServiceMessageProducer
{
public:
    QuickProducer() : KestovaServiceMessageProducer("getValue", "body", true) { mTimeoutMs = 150; }
};

class ValueConsumer : public KestovaServiceTMessageConsumer<UxGetSetValue>
{
public:
    ValueConsumer() : KestovaServiceTMessageConsumer<UxGetSetValue>("dataChanged") {}
    void ProcessTMessage(UxGetSetValue* message) override
    {
        ++calls;
        uri = message->uri;
    }
    int calls = 0;
    std::string uri;
};

std::string AsText(const wire::Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

TEST(ProducerTest, CorrelationIdsAreDistinctVersion4Uuids)
{
    const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    KestovaServiceMessageProducer first("getValue", "", true);
    KestovaServiceMessageProducer second("getValue", "", true);
    EXPECT_TRUE(std::regex_match(first.GetCorrelationId(), uuid)) << first.GetCorrelationId();
    EXPECT_TRUE(std::regex_match(second.GetCorrelationId(), uuid)) << second.GetCorrelationId();
    EXPECT_NE(first.GetCorrelationId(), second.GetCorrelationId());
    EXPECT_TRUE(first.IsCorrelationId(first.GetCorrelationId()));
}

TEST(ProducerTest, UncorrelatedProducerNeedsNoReply)
{
    KestovaServiceMessageProducer producer("setValue", "body", false);
    EXPECT_FALSE(producer.HasCorrelationId());
    EXPECT_TRUE(producer.WaitForResponse());
    EXPECT_EQ(producer.GetFQN("kestova.services.ux"), "kestova.services.ux.setValue");
}

TEST(ProducerTest, TypedProducerEncodesTheMessageAsItIsAtConstruction)
{
    UxGetSetValue value;
    value.__set_uri("amqp://a");
    value.__set_valueString("1");
    ValueProducer producer("setValue", &value, false, EXCHANGE_DEFAULT);
    value.__set_valueString("2");
    UxGetSetValue sent;
    DecodeBody(producer.GetMessageBody(), sent);
    EXPECT_EQ(sent.valueString, "1");
    EXPECT_FALSE(sent.__isset.valueBool);
}

TEST(ResponseProcessorTest, ReplyReachesOnlyItsWaitingProducerOnce)
{
    KestovaServiceResponseProcessor processor("amq.gen-reply");
    EXPECT_EQ(processor.GetFQN("kestova.services.ux"), "amq.gen-reply");

    UxGetSetValue answer;
    answer.__set_uri("mem://currentPage");
    answer.__set_valueString("home");
    const std::string body = EncodeBody(answer);

    ValueProducer asked("getValue", &answer, true, EXCHANGE_DEFAULT);
    ValueProducer other("getValue", &answer, true, EXCHANGE_DEFAULT);
    processor.AddMessage(&asked);
    processor.AddMessage(&other);
    processor.ProcesseMessageResponse(body, asked.GetCorrelationId());
    processor.ProcesseMessageResponse("late", asked.GetCorrelationId());
    processor.ProcesseMessageResponse(body, "never-sent");

    EXPECT_TRUE(asked.WaitForResponse());
    EXPECT_EQ(asked.GetTResponse().valueString, "home");
    EXPECT_FALSE(other.HasResponse());
}

TEST(ResponseProcessorTest, MissingOrEmptyReplyEndsTheWaitWithoutOne)
{
    KestovaServiceResponseProcessor processor("amq.gen-reply");
    QuickProducer producer;
    processor.AddMessage(&producer);
    processor.ProcesseMessageResponse("", producer.GetCorrelationId());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(producer.WaitForResponse());
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
}

TEST(ResponseProcessorTest, ProducerGoneBeforeItsReplyIsForgotten)
{
    KestovaServiceResponseProcessor processor("amq.gen-reply");
    std::string id;
    {
        KestovaServiceMessageProducer producer("getValue", "", true);
        id = producer.GetCorrelationId();
        processor.AddMessage(&producer);
    }
    processor.ProcesseMessageResponse("late", id); // would write into freed memory
}

TEST(ResponseProcessorTest, EmptyReplyDecodesAsEndOfData)
{
    UxGetSetValue value;
    value.__set_uri("x");
    ValueProducer producer("getValue", &value, true, EXCHANGE_DEFAULT);
    try
    {
        producer.GetTResponse();
        FAIL() << "empty reply decoded";
    }
    catch (const apache::thrift::transport::TTransportException& e)
    {
        EXPECT_STREQ(e.what(), "No more data to read.");
    }
}

TEST(ConsumerTest, TypedConsumerHandsOnlyDecodedMessagesOn)
{
    ValueConsumer consumer;
    EXPECT_EQ(consumer.GetFQN("kestova.services.ux"), "kestova.services.ux.dataChanged");
    EXPECT_FALSE(consumer.HasResponse());

    UxGetSetValue value;
    value.__set_uri("amqp://system_Command_Value");
    consumer.ProcessMessage(EncodeBody(value));
    EXPECT_EQ(consumer.calls, 1);
    EXPECT_EQ(consumer.uri, "amqp://system_Command_Value");

    const std::string withoutUri = AsText(wire::withoutField(wire::encode(value), 1));
    EXPECT_THROW(consumer.ProcessMessage(withoutUri), apache::thrift::protocol::TProtocolException);
    EXPECT_THROW(consumer.ProcessMessage("\x0b"), apache::thrift::transport::TTransportException);
    EXPECT_EQ(consumer.calls, 1);
}

// A few bytes that announce a huge string or list must fail at once: without limits
// the decoder would allocate what they announce before it finds the body short.
TEST(BodyLimitsTest, AnnouncedSizesPastTheLimitsFailBeforeAllocating)
{
    using apache::thrift::protocol::TProtocolException;
    using apache::thrift::protocol::TType;
    const struct
    {
        const char* what;
        wire::Bytes body;
    } cases[] = {
        {"2 GB string", wire::craft([](apache::thrift::protocol::TProtocol& p) {
             p.writeFieldBegin("uri", apache::thrift::protocol::T_STRING, 1);
             p.writeI32(0x7FFFFFF0);
         })},
        {"string past the body limit", wire::craft([](apache::thrift::protocol::TProtocol& p) {
             p.writeFieldBegin("uri", apache::thrift::protocol::T_STRING, 1);
             p.writeI32(kMaxStringBytes + 1);
         })},
        {"list of a billion", wire::craft([](apache::thrift::protocol::TProtocol& p) {
             p.writeFieldBegin("extra", apache::thrift::protocol::T_LIST, 9);
             p.writeListBegin(apache::thrift::protocol::T_STRUCT, 1000000000);
         })},
    };
    for (const auto& c : cases)
    {
        UxGetSetValue message;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_THROW(DecodeBody(AsText(c.body), message), apache::thrift::TException) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.what;
    }
    UxGetSetValue message;
    EXPECT_THROW(DecodeBody(std::string(kMaxBodyBytes + 1, '\0'), message), TProtocolException);
}

// Type bytes come from outside: one that names no type is refused like any invalid
// body, in a field, in the element types of a skipped container and in a known one,
// while unknown fields of real types are still skipped.
TEST(BodyLimitsTest, TypeBytesThatNameNoTypeAreRefused)
{
    using apache::thrift::protocol::TProtocolException;
    // Field 1 (uri) "u", then the end of the struct.
    const std::string uri = std::string("\x0b\x00\x01\x00\x00\x00\x01u", 8);
    const std::string stop(1, '\0');
    const struct
    {
        const char* what;
        std::string body;
    } refused[] = {
        {"field type 108", uri + std::string("\x6c\x00\x07", 3) + stop},
        {"field type -1", std::string("\xff\x00\x01", 3) + uri + stop},
        {"list of type 127 in an unknown field", uri + std::string("\x0f\x00\x63\x7f\x00\x00\x00\x00", 8) + stop},
        {"set of type 20 in an unknown field", uri + std::string("\x0e\x00\x63\x14\x00\x00\x00\x00", 8) + stop},
        {"map of value type 99 in an unknown field",
         uri + std::string("\x0d\x00\x63\x08\x63\x00\x00\x00\x00", 9) + stop},
    };
    for (const auto& c : refused)
    {
        UxGetSetValue message;
        try
        {
            DecodeBody(c.body, message);
            ADD_FAILURE() << c.what << " was accepted";
        }
        catch (const TProtocolException& e)
        {
            EXPECT_EQ(e.getType(), TProtocolException::INVALID_DATA) << c.what;
        }
    }

    // An unknown field holding an empty list of 32-bit numbers is skipped.
    UxGetSetValue message;
    DecodeBody(uri + std::string("\x0f\x00\x63\x08\x00\x00\x00\x00", 8) + stop, message);
    EXPECT_EQ(message.uri, "u");
}

TEST(AddressTest, UrlFormsAndSettings)
{
    const struct
    {
        const char* url;
        const char* host;
        int port;
        const char* vhost;
        const char* shown;
    } cases[] = {
        {"amqp://panel:s3cret@broker:5673/lab", "broker", 5673, "lab", "amqp://panel@broker:5673/lab"},
        {"amqp://localhost/", "localhost", 5672, "/", "amqp://guest@localhost:5672/"},
        {"amqp://localhost", "localhost", 5672, "/", "amqp://guest@localhost:5672/"},
    };
    for (const auto& c : cases)
    {
        const AMQP::Address address(c.url);
        EXPECT_EQ(address.hostname(), c.host) << c.url;
        EXPECT_EQ(address.port(), c.port) << c.url;
        EXPECT_EQ(address.vhost(), c.vhost) << c.url;
        EXPECT_EQ(address.ToString(), c.shown) << c.url;
    }

    setenv("UXWIRE_AMQP_URL", "amqp://broker:5673/", 1);
    setenv("UXWIRE_AMQP_USER", "panel", 1);
    setenv("UXWIRE_AMQP_PASSWORD", "s3cret", 1);
    const AMQP::Address set = AMQP::Address::FromSettings();
    EXPECT_EQ(set.login().user(), "panel");
    EXPECT_EQ(set.login().password(), "s3cret");
    EXPECT_EQ(set.ToString(), "amqp://panel@broker:5673/");
    unsetenv("UXWIRE_AMQP_URL");
    unsetenv("UXWIRE_AMQP_USER");
    unsetenv("UXWIRE_AMQP_PASSWORD");
    const AMQP::Address local = AMQP::Address::FromSettings();
    EXPECT_EQ(local.ToString(), "amqp://guest@localhost:5672/");
    EXPECT_EQ(local.login().password(), "guest");

    testing::internal::CaptureStdout();
    EXPECT_THROW(AMQP::Address("amqp://panel:s3cret@broker:notaport/"), KestovaServiceException);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("s3cret"), std::string::npos);
}

} // namespace
