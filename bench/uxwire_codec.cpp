// Encoding and decoding cost of the two message kinds that dominate panel
// traffic: the single value message and a large data-tree page.
#include "Pages_types.h"
#include "ThriftBody.h"
#include "UxServerCommand_types.h"

#include <benchmark/benchmark.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include <memory>
#include <string>

namespace
{

using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::transport::TMemoryBuffer;

UxGetSetValue valueMessage()
{
    UxGetSetValue msg;
    msg.uri = "amqp://machine_ChuckTimeout_Value";
    msg.__set_valueString("1500");
    return msg;
}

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
    int n = 0;
    for (int item = 0; item < 4; ++item)
    {
        UxDataTreeListItem entry;
        entry.itemUid = std::to_string(item);
        for (int tab = 0; tab < 5; ++tab)
        {
            UxDataTreeTab t;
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
                    if (i % 2 == 0)
                    {
                        UxDataDouble d;
                        d.label = text("Parameter " + std::to_string(n), name + "_UILabel");
                        d.currentValue.value = n * 0.5;
                        d.currentValue.__set_value_URI(name + "_Value");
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

template <class T>
void encodeMessage(benchmark::State& state, const T& msg)
{
    auto buf = std::make_shared<TMemoryBuffer>();
    TBinaryProtocol proto(buf);
    for (auto _ : state)
    {
        buf->resetBuffer();
        benchmark::DoNotOptimize(msg.write(&proto));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * buf->available_read());
}

template <class T>
void decodeMessage(benchmark::State& state, const T& msg)
{
    auto out = std::make_shared<TMemoryBuffer>();
    TBinaryProtocol writer(out);
    msg.write(&writer);
    const std::string bytes = out->getBufferAsString();
    for (auto _ : state)
    {
        auto in = std::make_shared<TMemoryBuffer>(reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data())),
                                                  static_cast<uint32_t>(bytes.size()));
        TBinaryProtocol reader(in);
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
// The same page as the connector encodes a body (protocol typed on the memory
// buffer); BM_EncodeDataTreePage400 beside it is the plain protocol's reference.
void BM_EncodeBodyDataTreePage400(benchmark::State& state)
{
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

} // namespace

BENCHMARK(BM_EncodeGetSetValue);
BENCHMARK(BM_DecodeGetSetValue);
BENCHMARK(BM_EncodeDataTreePage400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeBodyDataTreePage400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeDataTreePage400)->Unit(benchmark::kMicrosecond);
