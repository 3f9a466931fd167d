// Encoding and decoding cost of the two message kinds that dominate panel
// traffic: the single value message and a large data-tree page. The page's body
// as the connector encodes it (target: at most 1.3 times its floor) beside its
// floor, a hand-written encoder of the same bytes that knows the page's shape,
// and beside the plain generated code on the binary protocol.
#include "Pages_types.h"
#include "ThriftBody.h"
#include "UxServerCommand_types.h"

#include <benchmark/benchmark.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace
{

using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::transport::TMemoryBuffer;

// The optional text goes in through __set_valueString, which also raises its __isset flag. A plain
// assignment would leave the flag down, and generated code skips an optional field whose flag is
// down.
UxGetSetValue valueMessage()
{
    UxGetSetValue msg;
    msg.uri = "amqp://machine_ChuckTimeout_Value";
    msg.__set_valueString("1500");
    return msg;
}

// Builds a text value with the address it is bound to. The address must go through
// __set_value_URI: HandWrittenPage::Uri writes it only when the flag is up.
UxString text(const std::string& value, const std::string& uri)
{
    UxString s;
    s.value = value;
    s.__set_value_URI(uri);
    return s;
}

// A preferences-like page: 4 list items of 5 tabs of 2 groups of 10 widgets.
UxPage dataTreePage()
{
    UxPage page;
    page.id = "preferences";
    UxPageDataTree tree;
    // Runs on over the whole page instead of restarting per group, so each widget gets its own
    // number from 0 to 399 and its own addresses.
    int n = 0;
    for (int item = 0; item < 4; ++item)
    {
        UxDataTreeListItem entry;
        entry.itemUid = std::to_string(item);
        for (int tab = 0; tab < 5; ++tab)
        {
            UxDataTreeTab t;
            // Uids are built from the parent's: item 2, tab 3, group 1 gives "2.3.1".
            t.tabUid = entry.itemUid + "." + std::to_string(tab);
            for (int group = 0; group < 2; ++group)
            {
                UxWidgetGroup g;
                g.groupUid = t.tabUid + "." + std::to_string(group);
                g.__set_col(group == 0 ? widgetGroupUseCol::FIRST_COL : widgetGroupUseCol::SECOND_COL);
                for (int i = 0; i < 10; ++i, ++n)
                {
                    const std::string name = "amqp://param" + std::to_string(n);
                    UxWidget w;
                    w.__set_index(static_cast<int16_t>(i));
                    // A group holds ten widgets, so i and n are odd or even together: even n are
                    // doubles, odd n switches, 200 of each. Widget 4 is a double of value 2.0,
                    // widget 9 a switch that is on because 9 divides by 3.
                    if (i % 2 == 0)
                    {
                        UxDataDouble d;
                        d.label = text("Parameter " + std::to_string(n), name + "_UILabel");
                        d.currentValue.value = n * 0.5;
                        d.currentValue.__set_value_URI(name + "_Value");
                        // The unit is flagged as set while bankerInput is left alone, so a double
                        // widget carries field 9 but no field 12.
                        d.__set_unit(text("mm", name + "_Unit"));
                        w.__set_doubleWidget(d);
                    }
                    else
                    {
                        UxDataBool b;
                        b.label = text("Switch " + std::to_string(n), name + "_UILabel");
                        b.currentValue.value = n % 3 == 0;
                        b.currentValue.__set_value_URI(name + "_Value");
                        w.__set_boolWidget(b);
                    }
                    g.widgets.push_back(w);
                }
                t.groups.push_back(g);
            }
            entry.tabs.push_back(t);
        }
        tree.listItems.push_back(entry);
    }
    page.__set_pageDataTree(tree);
    return page;
}

// Times the generated write into one memory buffer that is reused, so its growth is paid early on
// and later iterations find the room there. The message is built by the caller, outside the timed
// loop.
template <class T>
void encodeMessage(benchmark::State& state, const T& msg)
{
    auto buf = std::make_shared<TMemoryBuffer>();
    TBinaryProtocol proto(buf);
    for (auto _ : state)
    {
        // Drops the previous message. Without this the buffer would grow with each iteration and
        // the byte count below would cover them all.
        buf->resetBuffer();
        benchmark::DoNotOptimize(msg.write(&proto));
    }
    // Nothing reads the buffer, so what is left to read after the loop is exactly one message, the
    // size of each iteration's output.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * buf->available_read());
}

// Encodes the message once before the loop, then times reading those bytes back.
template <class T>
void decodeMessage(benchmark::State& state, const T& msg)
{
    auto out = std::make_shared<TMemoryBuffer>();
    TBinaryProtocol writer(out);
    msg.write(&writer);
    const std::string bytes = out->getBufferAsString();
    for (auto _ : state)
    {
        // Reading uses a buffer up, so each iteration wraps the bytes anew. The wrapper only
        // observes them and does not copy, hence bytes must outlive it; the cast is there because
        // the constructor takes a non-const pointer.
        auto in = std::make_shared<TMemoryBuffer>(reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data())),
                                                  static_cast<uint32_t>(bytes.size()));
        TBinaryProtocol reader(in);
        // A new object each time, so strings and lists are built from nothing instead of reusing
        // earlier storage. Its destruction falls within the timed loop too.
        T fresh;
        benchmark::DoNotOptimize(fresh.read(&reader));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_EncodeGetSetValue(benchmark::State& state)
{
    encodeMessage(state, valueMessage());
}
void BM_DecodeGetSetValue(benchmark::State& state)
{
    decodeMessage(state, valueMessage());
}
void BM_EncodeDataTreePage400(benchmark::State& state)
{
    encodeMessage(state, dataTreePage());
}
// The same page as the connector encodes a body; BM_EncodeDataTreePage400 beside
// it is the plain generated code's reference.
void BM_EncodeBodyDataTreePage400(benchmark::State& state)
{
    // Built once before the loop, so that only the encoding is timed.
    const UxPage page = dataTreePage();
    size_t bytes = 0;
    for (auto _ : state)
    {
        const std::string body = Kestova::Services::Connector::EncodeBody(page);
        bytes = body.size();
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
void BM_DecodeDataTreePage400(benchmark::State& state)
{
    decodeMessage(state, dataTreePage());
}

// The floor: the page's bytes written by hand from the same structs, each value
// straight into a string of the same first room as the connector's, with a look
// for room before each.
class HandWrittenPage
{
public:
    // Fills mBytes with its first 64 KiB, lets Page write through the cursor mAt, then cuts the
    // string down to the bytes written. The string is moved out, which leaves mAt and mEnd stale
    // until the next call sets them again; that is why one writer can serve repeated calls, and
    // why the Put methods may run only inside Encode.
    std::string Encode(const UxPage& page)
    {
        mBytes.assign(64 * 1024, '\0');
        mAt = mBytes.data();
        mEnd = mAt + mBytes.size();
        Page(page);
        mBytes.resize(static_cast<size_t>(mAt - mBytes.data()));
        // A member is not moved on return by itself; without std::move the whole page would be
        // copied and the floor would be too high.
        return std::move(mBytes);
    }

private:
    // Type codes of Thrift's binary protocol, as they stand in field and list headers.
    enum : uint8_t
    {
        Bool = 2,
        Byte = 3,
        Double = 4,
        I16 = 6,
        I32 = 8,
        String = 11,
        Struct = 12,
        List = 15
    };

    // Makes sure that the given number of bytes fits at the cursor. With 65,530 of 65,536 bytes
    // used and 10 needed, the string grows to 2 * 65,536 + 10 = 131,082 bytes.
    void Room(size_t bytes)
    {
        if (static_cast<size_t>(mEnd - mAt) >= bytes)
            return;
        // The resize may move the storage, so the cursor is kept as an offset and both pointers
        // are rebuilt afterwards.
        const size_t used = static_cast<size_t>(mAt - mBytes.data());
        mBytes.resize(2 * mBytes.size() + bytes);
        mAt = mBytes.data() + used;
        mEnd = mBytes.data() + mBytes.size();
    }
    void Put8(uint8_t value)
    {
        Room(1);
        *mAt++ = static_cast<char>(value);
    }
    // High byte first, as the protocol wants, whatever the machine's own order: 5 becomes 00 05.
    void Put16(uint16_t value)
    {
        Room(2);
        const unsigned char bytes[2] = {static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
        std::memcpy(mAt, bytes, 2);
        mAt += 2;
    }
    // High byte first as well: 300 becomes 00 00 01 2C.
    void Put32(uint32_t value)
    {
        Room(4);
        const unsigned char bytes[4] = {static_cast<unsigned char>(value >> 24),
                                        static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 8),
                                        static_cast<unsigned char>(value)};
        std::memcpy(mAt, bytes, 4);
        mAt += 4;
    }
    // Sends the double's bit pattern, upper half first: 0.5 becomes 3F E0 and six zero bytes. The
    // memcpy reads the bits without breaking the aliasing rules.
    void PutDouble(double value)
    {
        uint64_t bits;
        std::memcpy(&bits, &value, 8);
        Put32(static_cast<uint32_t>(bits >> 32));
        Put32(static_cast<uint32_t>(bits));
    }
    // A length of four bytes, then the raw characters with no terminator: "mm" becomes 00 00 00 02
    // 6D 6D.
    void Text(const std::string& text)
    {
        Put32(static_cast<uint32_t>(text.size()));
        Room(text.size());
        std::memcpy(mAt, text.data(), text.size());
        mAt += text.size();
    }
    // The three bytes ahead of a field's value: Field(String, 1) gives 0B 00 01.
    void Field(uint8_t type, int16_t id)
    {
        Put8(type);
        Put16(static_cast<uint16_t>(id));
    }
    // List header for struct elements, the one element kind used here: ten widgets give 0C 00 00
    // 00 0A. The elements follow without field headers, each closed by its own Stop.
    void ListOf(size_t count)
    {
        Put8(Struct);
        Put32(static_cast<uint32_t>(count));
    }
    // A zero type byte ends a struct. Without it a reader would take the following bytes for
    // another field.
    void Stop() { Put8(0); }
    // The common tail of the three Value overloads: the address if set, then the Stop that closes
    // the value's struct. The overloads must therefore not add a Stop themselves.
    void Uri(const std::string& uri, bool set)
    {
        if (set)
        {
            Field(String, 2);
            Text(uri);
        }
        Stop();
    }
    void Value(const UxString& s)
    {
        Field(String, 1);
        Text(s.value);
        Uri(s.value_URI, s.__isset.value_URI);
    }
    void Value(const UxBool& b)
    {
        Field(Bool, 1);
        Put8(b.value ? 1 : 0);
        Uri(b.value_URI, b.__isset.value_URI);
    }
    void Value(const UxDouble& d)
    {
        Field(Double, 1);
        PutDouble(d.value);
        Uri(d.value_URI, d.__isset.value_URI);
    }
    // Fields 1 to 5 are written even at their defaults, 9 and 12 only when set. The order must
    // stay as it is, because the result is compared byte for byte with EncodeBody.
    void Widget(const UxDataDouble& d)
    {
        Field(Struct, 1);
        Value(d.label);
        Field(Struct, 2);
        Value(d.currentValue);
        Field(Struct, 3);
        Value(d.readonly);
        Field(Struct, 4);
        Value(d.disable);
        Field(Byte, 5);
        Put8(static_cast<uint8_t>(d.numDigits));
        if (d.__isset.unit)
        {
            Field(Struct, 9);
            Value(d.unit);
        }
        if (d.__isset.bankerInput)
        {
            Field(Struct, 12);
            Value(d.bankerInput);
        }
        Stop();
    }
    void Widget(const UxDataBool& b)
    {
        Field(Struct, 1);
        Value(b.label);
        Field(Struct, 2);
        Value(b.currentValue);
        Field(Struct, 3);
        Value(b.readonly);
        Field(Struct, 4);
        Value(b.disable);
        Stop();
    }
    // Writes the index and whichever widget is flagged. It knows the two kinds dataTreePage makes;
    // another kind added there needs a branch here, or the comparison before the benchmark fails.
    void Widget(const UxWidget& w)
    {
        if (w.__isset.index)
        {
            Field(I16, 1);
            Put16(static_cast<uint16_t>(w.index));
        }
        if (w.__isset.boolWidget)
        {
            Field(Struct, 2);
            Widget(w.boolWidget);
        }
        if (w.__isset.doubleWidget)
        {
            Field(Struct, 5);
            Widget(w.doubleWidget);
        }
        Stop();
    }
    void Group(const UxWidgetGroup& g)
    {
        Field(List, 1);
        ListOf(g.widgets.size());
        for (const UxWidget& w : g.widgets)
            Widget(w);
        Field(String, 2);
        Text(g.groupUid);
        if (g.__isset.col)
        {
            Field(I32, 7);
            Put32(static_cast<uint32_t>(g.col));
        }
        Stop();
    }
    void Tab(const UxDataTreeTab& t)
    {
        Field(List, 1);
        ListOf(t.groups.size());
        for (const UxWidgetGroup& g : t.groups)
            Group(g);
        Field(String, 2);
        Text(t.tabUid);
        Stop();
    }
    void Item(const UxDataTreeListItem& i)
    {
        Field(List, 1);
        ListOf(i.tabs.size());
        for (const UxDataTreeTab& t : i.tabs)
            Tab(t);
        Field(String, 3);
        Text(i.itemUid);
        Stop();
    }
    // Takes the id and the data tree as present, without looking at their flags.
    void Page(const UxPage& p)
    {
        Field(String, 1);
        Text(p.id);
        Field(Struct, 5);
        Field(List, 1);
        ListOf(p.pageDataTree.listItems.size());
        for (const UxDataTreeListItem& i : p.pageDataTree.listItems)
            Item(i);
        // The first Stop closes the data tree, the second the page around it.
        Stop();
        Stop();
    }

    // While encoding, mAt is the next byte to write and mEnd the end of the string's current size;
    // both point into mBytes.
    std::string mBytes;
    char* mAt = nullptr;
    char* mEnd = nullptr;
};

void BM_FloorHandWrittenDataTreePage400(benchmark::State& state)
{
    const UxPage page = dataTreePage();
    HandWrittenPage writer;
    // Checked once before timing: a floor counts only if it yields the very same bytes. After a
    // change to the page or its structs, this is where a writer left behind shows up.
    if (writer.Encode(page) != Kestova::Services::Connector::EncodeBody(page))
        throw std::logic_error("the hand-written page differs from the connector's");
    size_t bytes = 0;
    for (auto _ : state)
    {
        const std::string body = writer.Encode(page);
        bytes = body.size();
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

} // namespace

BENCHMARK(BM_EncodeGetSetValue);
BENCHMARK(BM_DecodeGetSetValue);
// The 400 in the names is the page's widget count, 4 * 5 * 2 * 10.
BENCHMARK(BM_EncodeDataTreePage400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeBodyDataTreePage400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorHandWrittenDataTreePage400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeDataTreePage400)->Unit(benchmark::kMicrosecond);
