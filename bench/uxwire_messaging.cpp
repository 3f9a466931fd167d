// The connector on the run's RabbitMQ node, each figure next to a bare rabbitmq-c
// loop doing the same hop on the same broker (the floor the connector stands on):
//   - round trip of a correlated request to a second service in this process, which
//     replies (target: median under 2 ms);
//   - throughput of set-value messages from UxConnector::SetValue to a consumer
//     (target: at least 5,000 per second).
// Run: bash scripts/with-brokers.sh build/ci/bench/bench_uxwire_messaging

#include "KestovaService.h"
#include "KestovaServiceTMessageConsumer.h"
#include "ThriftBody.h"
#include "UxConnector.h"

#include "PanelPeerProcess.h"

#include <amqp.h>
#include <amqp_tcp_socket.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Kestova::Services::Connector;
using Clock = std::chrono::steady_clock;

namespace
{

// Messages sent per iteration before waiting for them to arrive; 20 iterations make 20,000.
constexpr int kBatch = 1000;

// Finds the run's broker through the environment and throws when none is given, so no figure is
// reported without one.
vqxtest::AmqpBroker Broker()
{
    const auto broker = vqxtest::AmqpBrokerFromEnvironment();
    if (!broker)
        throw std::runtime_error("VQX_TEST_AMQP_HOST/PORT not set: run through scripts/with-brokers.sh");
    return *broker;
}

// Built from the same Broker() that BareConnection uses, so both sides of a comparison talk to one
// node.
AMQP::Address Address()
{
    return AMQP::Address(Broker().Url());
}

// Sorts the caller's samples in place. With an even number it takes the upper of the two middle
// ones: index 1000 of 2000. Without samples the counter is left out.
void ReportMedian(benchmark::State& state, std::vector<double>& micros)
{
    std::sort(micros.begin(), micros.end());
    if (!micros.empty())
        state.counters["median_us"] = micros[micros.size() / 2];
}

// The answer is fixed in the constructor, so ProcessMessage has nothing to do.
class Replier : public KestovaServiceMessageConsumer
{
public:
    Replier() : KestovaServiceMessageConsumer("ask") { SetResponse("pong"); }
    void ProcessMessage(std::string) override {}
};

// Counts arriving messages and lets the benchmark's thread wait for a total. mCount is touched
// only under mMutex.
class Counter : public KestovaServiceTMessageConsumer<UxGetSetValue>
{
public:
    Counter() : KestovaServiceTMessageConsumer<UxGetSetValue>("setValue") {}
    void ProcessTMessage(UxGetSetValue*) override
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            ++mCount;
        }
        // Notifies after the lock is released, so a woken waiter does not run straight into a held
        // mutex.
        mChanged.notify_all();
    }
    // Waits for a total since construction, not for a batch: after the third batch the caller asks
    // for 3000. The condition is tested before sleeping, so messages that came earlier count.
    // After 60 seconds it throws, so that a lost message ends the run instead of hanging it.
    void WaitFor(long count)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        if (!mChanged.wait_for(lock, std::chrono::seconds(60), [&] { return mCount >= count; }))
            throw std::runtime_error("set-value messages lost");
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    long mCount = 0;
};

// Two services in one process, one replying and one asking. The replier is registered before the
// loop sends its first request.
void BM_CorrelatedRoundTrip(benchmark::State& state)
{
    KestovaService replying("benchmark", Address());
    replying.Connect();
    Replier replier;
    replying.RegisterMessageConsumer(&replier);
    KestovaService asking("benchmark", Address());
    asking.mProducerNames = {"ask"};
    asking.Connect();
    std::vector<double> micros;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        // Building the request is part of the timed trip, as making the id is in BM_BareRoundTrip.
        // The response is read as soon as the send returns, and anything but "pong" stops the run.
        KestovaServiceMessageProducer request("ask", "ping", true);
        asking.SendMessageToService(request, true);
        if (request.GetResponse() != "pong")
            throw std::runtime_error("no reply");
        // Each trip is kept on its own because the target is a median, while the library's own
        // time is an average over the iterations.
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    ReportMedian(state, micros);
}
BENCHMARK(BM_CorrelatedRoundTrip)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// The floor: the same hops with rabbitmq-c alone, blocking calls, no acknowledgements.
class BareConnection
{
public:
    // Opens the socket, logs in and opens channel 1, in the order the protocol demands. The other
    // methods all work on that channel.
    BareConnection()
    {
        const auto broker = Broker();
        mState = amqp_new_connection();
        amqp_socket_t* socket = amqp_tcp_socket_new(mState);
        if (amqp_socket_open(socket, broker.host.c_str(), broker.port) != AMQP_STATUS_OK)
            throw std::runtime_error("bare connection failed");
        // The zeros set no channel limit and turn heartbeats off; frames may be up to 131,072
        // bytes.
        if (amqp_login(mState, "/", 0, 131072, 0, AMQP_SASL_METHOD_PLAIN, "guest", "guest").reply_type !=
            AMQP_RESPONSE_NORMAL)
            throw std::runtime_error("bare login failed");
        amqp_channel_open(mState, 1);
    }
    // Closes from the inside out: channel, connection, then the state, which also frees the
    // socket.
    ~BareConnection()
    {
        amqp_channel_close(mState, 1, AMQP_REPLY_SUCCESS);
        amqp_connection_close(mState, AMQP_REPLY_SUCCESS);
        amqp_destroy_connection(mState);
    }
    // Declares (an empty name: a broker-named queue) and consumes without acks.
    std::string Consume(const std::string& name)
    {
        // The lone 1 is auto-delete: the queue goes away once its last consumer has left, so runs
        // leave none behind.
        amqp_queue_declare_ok_t* ok =
            amqp_queue_declare(mState, 1, amqp_cstring_bytes(name.c_str()), 0, 0, 0, 1, amqp_empty_table);
        // The name in the reply lies in memory the connection owns and may reuse, so it is copied
        // before the next call.
        std::string queue(static_cast<char*>(ok->queue.bytes), ok->queue.len);
        // The 1 is no_ack: the broker counts a message as settled once it is sent, so the loops
        // never acknowledge.
        amqp_basic_consume(mState, 1, amqp_cstring_bytes(queue.c_str()), amqp_empty_bytes, 0, 1, 0, amqp_empty_table);
        return queue;
    }
    // Publishes through the default exchange, where the routing key is the queue's name. The
    // library sends only properties whose flag is set, so the correlation id and reply queue get
    // theirs only when given. The property values point into the arguments, which live until the
    // call is done.
    void Publish(const std::string& queue, const std::string& body, const std::string& correlationId = "",
                 const std::string& replyTo = "")
    {
        amqp_basic_properties_t properties{};
        properties._flags = AMQP_BASIC_APP_ID_FLAG | AMQP_BASIC_CONTENT_TYPE_FLAG;
        properties.app_id = amqp_cstring_bytes("Dravolib");
        properties.content_type = amqp_cstring_bytes("binary");
        if (!correlationId.empty())
        {
            properties._flags |= AMQP_BASIC_CORRELATION_ID_FLAG;
            properties.correlation_id = amqp_cstring_bytes(correlationId.c_str());
        }
        if (!replyTo.empty())
        {
            properties._flags |= AMQP_BASIC_REPLY_TO_FLAG;
            properties.reply_to = amqp_cstring_bytes(replyTo.c_str());
        }
        // Passed with its length, since an encoded body may hold zero bytes that would cut a C
        // string short.
        amqp_bytes_t bytes{body.size(), const_cast<char*>(body.data())};
        amqp_basic_publish(mState, 1, amqp_empty_bytes, amqp_cstring_bytes(queue.c_str()), 0, 0, &properties, bytes);
    }
    // The next delivery, or false after 100 ms.
    bool Next(amqp_envelope_t& envelope)
    {
        // Lets the library recycle memory of earlier frames; without it a long loop would keep
        // growing.
        amqp_maybe_release_buffers(mState);
        // The limit lets a consumer thread look at its stop flag about ten times a second. Only
        // after true does the envelope hold a message, and then the caller must destroy it.
        timeval timeout{0, 100000};
        return amqp_consume_message(mState, &envelope, &timeout, 0).reply_type == AMQP_RESPONSE_NORMAL;
    }

private:
    amqp_connection_state_t mState;
};

void BM_BareRoundTrip(benchmark::State& state)
{
    std::atomic<bool> stop{false};
    std::atomic<bool> ready{false};
    std::thread replier([&] {
        // Each thread has a connection of its own, because a rabbitmq-c connection must not be
        // used by two threads at once.
        BareConnection connection;
        connection.Consume("bare.ask");
        ready = true;
        while (!stop)
        {
            amqp_envelope_t request;
            if (!connection.Next(request))
                continue;
            // The properties point into the envelope, so they are copied out, with their lengths
            // as they have no terminator, before it is destroyed.
            const amqp_basic_properties_t& p = request.message.properties;
            connection.Publish(std::string(static_cast<char*>(p.reply_to.bytes), p.reply_to.len), "pong",
                               std::string(static_cast<char*>(p.correlation_id.bytes), p.correlation_id.len));
            amqp_destroy_envelope(&request);
        }
    });
    // The queue must exist before the first request: the broker drops a message for an unknown
    // queue, and the loop below would then wait for a reply that never comes.
    while (!ready)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    BareConnection asking;
    const std::string replyQueue = asking.Consume("");
    std::vector<double> micros;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        const std::string id = KestovaServiceMessageProducer::newGUID();
        asking.Publish("bare.ask", "ping", id, replyQueue);
        amqp_envelope_t reply;
        // One request is under way at a time, so the next delivery is its reply. A timeout just
        // means asking again.
        while (!asking.Next(reply))
        {
        }
        amqp_destroy_envelope(&reply);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    // The replier sees the flag after at most one timeout of Next. It must be joined before stop
    // and ready go out of scope, as it holds references to them.
    stop = true;
    replier.join();
    ReportMedian(state, micros);
}
BENCHMARK(BM_BareRoundTrip)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_SetValueThroughput(benchmark::State& state)
{
    // The connector below is given no address, so the broker's URL is put into the environment
    // before it is made.
    setenv("UXWIRE_AMQP_URL", Broker().Url().c_str(), 1);
    KestovaService panel("ux", Address());
    panel.Connect();
    Counter counter;
    panel.RegisterMessageConsumer(&counter);
    Kestova::Services::Pandri::UxConnector connector;
    long sent = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            connector.SetValue("amqp://production_Job_Value", std::to_string(i));
        sent += kBatch;
        // The iteration ends only when the whole batch has been consumed, so the figure covers
        // delivery and not just sending.
        counter.WaitFor(sent);
    }
    state.SetItemsProcessed(sent);
}
// Wall-clock time, because much of the work runs on other threads while this one waits; its own
// CPU time would make the rate look too high.
BENCHMARK(BM_SetValueThroughput)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareSetValueThroughput(benchmark::State& state)
{
    UxGetSetValue value;
    value.__set_uri("amqp://production_Job_Value");
    value.__set_valueString("0");
    // Encoded once outside the loop, so publishing costs only the library's send. The consumer
    // still decodes each message, as Counter also receives decoded values.
    const std::string body = EncodeBody(value);
    std::atomic<long> received{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> ready{false};
    std::thread consumer([&] {
        BareConnection connection;
        connection.Consume("bare.setValue");
        ready = true;
        while (!stop)
        {
            amqp_envelope_t message;
            if (!connection.Next(message))
                continue;
            UxGetSetValue decoded;
            DecodeBody(std::string(static_cast<char*>(message.message.body.bytes), message.message.body.len), decoded);
            amqp_destroy_envelope(&message);
            // Counted after decoding, so a batch is complete only when its last message has been
            // decoded.
            ++received;
        }
    });
    while (!ready)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    BareConnection publisher;
    long sent = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            publisher.Publish("bare.setValue", body);
        sent += kBatch;
        // Polls instead of using a condition variable; the sleep is short beside the time of a
        // batch of 1000.
        while (received < sent)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    stop = true;
    consumer.join();
    state.SetItemsProcessed(sent);
}
// Same iterations, batch and clock as BM_SetValueThroughput, so the two items-per-second figures
// compare directly.
BENCHMARK(BM_BareSetValueThroughput)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
