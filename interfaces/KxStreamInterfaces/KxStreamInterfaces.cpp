// Stream, block and progress interfaces.
#include "sdk/plugin_frame.h"

namespace {

// A short alias so each table row fits on one line. Every method of all eight interfaces below
// uses these same flags.
constexpr uint32_t F = kConsoleSafeMemberFlags;

// Shared by IStreamWriter and IBinaryStreamWriter.
const REALmethodDefinition StreamWriterMethods[] = {
    {nullptr, nullptr, "Write(data as String)", F, 0, nullptr},
    {nullptr, nullptr, "LastError() as Integer", F, 0, nullptr},
};

// Unlike BinaryStreamReaderMethods, this table has no EOF method, so an IStreamReader implementer
// never reports end of stream through the interface.
const REALmethodDefinition StreamReaderMethods[] = {
    {nullptr, nullptr, "Read(Count as Integer) as String", F, 0, nullptr},
    {nullptr, nullptr, "LastError() as Integer", F, 0, nullptr},
};

const REALmethodDefinition BinaryStreamReaderMethods[] = {
    {nullptr, nullptr, "Read(count as Integer) as String", F, 0, nullptr},
    {nullptr, nullptr, "EOF() as Boolean", F, 0, nullptr},
    {nullptr, nullptr, "LastError() as Integer", F, 0, nullptr},
};

// Block methods pass only counts. ReadBlock returns an Integer and WriteBlock takes one, and no
// data string appears in either signature.
const REALmethodDefinition BlockReaderMethods[] = {
    {nullptr, nullptr, "ReadBlock() as Integer", F, 0, nullptr},
    {nullptr, nullptr, "EOF() as Boolean", F, 0, nullptr},
    {nullptr, nullptr, "LastError() as Integer", F, 0, nullptr},
};

const REALmethodDefinition BlockWriterMethods[] = {
    {nullptr, nullptr, "WriteBlock(count as Integer)", F, 0, nullptr},
    {nullptr, nullptr, "LastError() as Integer", F, 0, nullptr},
};

// Value and total are Integer here. IProgressHandlerV2 declares its own OnProgress with a
// different signature.
const REALmethodDefinition ProgressHandlerMethods[] = {
    {nullptr, nullptr, "OnProgress(value as Integer,total as Integer)", F, 0, nullptr},
};

// This widens value and total to UInt64 and adds extraInfo. Because cancel is ByRef, a value the
// handler assigns to it is seen by the caller after the call.
const REALmethodDefinition ProgressHandlerV2Methods[] = {
    {nullptr, nullptr, "OnProgress(value as UInt64,total as UInt64,extraInfo as UInt64,ByRef cancel as Boolean)", F,
     0, nullptr},
};

REALinterfaceDefinition IStreamWriter = {kCurrentREALControlVersion, "IStreamWriter", StreamWriterMethods,
                                         CountOf(StreamWriterMethods)};
REALinterfaceDefinition IStreamReader = {kCurrentREALControlVersion, "IStreamReader", StreamReaderMethods,
                                         CountOf(StreamReaderMethods)};
REALinterfaceDefinition IBinaryStreamReader = {kCurrentREALControlVersion, "IBinaryStreamReader",
                                               BinaryStreamReaderMethods, CountOf(BinaryStreamReaderMethods)};
// IBinaryStreamWriter reuses the StreamWriterMethods table, so it declares exactly the same Write
// and LastError as IStreamWriter under another name. Editing that table changes both interfaces.
REALinterfaceDefinition IBinaryStreamWriter = {kCurrentREALControlVersion, "IBinaryStreamWriter",
                                               StreamWriterMethods, CountOf(StreamWriterMethods)};
REALinterfaceDefinition IBlockReader = {kCurrentREALControlVersion, "IBlockReader", BlockReaderMethods,
                                        CountOf(BlockReaderMethods)};
REALinterfaceDefinition IBlockWriter = {kCurrentREALControlVersion, "IBlockWriter", BlockWriterMethods,
                                        CountOf(BlockWriterMethods)};
REALinterfaceDefinition IProgressHandler = {kCurrentREALControlVersion, "IProgressHandler", ProgressHandlerMethods,
                                            CountOf(ProgressHandlerMethods)};
REALinterfaceDefinition IProgressHandlerV2 = {kCurrentREALControlVersion, "IProgressHandlerV2",
                                              ProgressHandlerV2Methods, CountOf(ProgressHandlerV2Methods)};

}  // namespace

void PluginEntry() {
    // When the gate fails, none of the eight interfaces is registered. Otherwise all eight are
    // registered, in this order.
    if (!PassesDeclarationGate(REALGetRBVersion())) return;
    REALRegisterInterface(&IStreamWriter);
    REALRegisterInterface(&IStreamReader);
    REALRegisterInterface(&IBinaryStreamReader);
    REALRegisterInterface(&IBinaryStreamWriter);
    REALRegisterInterface(&IBlockReader);
    REALRegisterInterface(&IBlockWriter);
    REALRegisterInterface(&IProgressHandler);
    REALRegisterInterface(&IProgressHandlerV2);
}
