// Hash and encryption interfaces, and the opaque ZipEngineHandle class.
#include "sdk/plugin_frame.h"

namespace {

// Applied to every interface method below.
constexpr uint32_t F = kConsoleSafeMemberFlags;

// Interface methods carry no function of their own; a class implementing the interface supplies
// them.
const REALmethodDefinition HashAlgorithmMethods[] = {
    {nullptr, nullptr, "Update(data as String)", F, 0, nullptr},
    {nullptr, nullptr, "Final() as String", F, 0, nullptr},
};

const REALmethodDefinition EncryptionAlgorithmMethods[] = {
    {nullptr, nullptr, "Encrypt(data as String) as String", F, 0, nullptr},
    {nullptr, nullptr, "Decrypt(data as String) as String", F, 0, nullptr},
    {nullptr, nullptr, "FinishEncrypt() as String", F, 0, nullptr},
    {nullptr, nullptr, "FinishDecrypt() as String", F, 0, nullptr},
    {nullptr, nullptr, "PaddingBlockSize() as Integer", F, 0, nullptr},
};

// Shaped like IEncryptionAlgorithm but on MemoryBlock, with its own Finish names; both declare
// PaddingBlockSize alike.
const REALmethodDefinition EncryptionBlockAlgorithmMethods[] = {
    {nullptr, nullptr, "Encrypt(data as MemoryBlock) as MemoryBlock", F, 0, nullptr},
    {nullptr, nullptr, "Decrypt(data as MemoryBlock) as MemoryBlock", F, 0, nullptr},
    {nullptr, nullptr, "FinishEncryptBlock() as MemoryBlock", F, 0, nullptr},
    {nullptr, nullptr, "FinishDecryptBlock() as MemoryBlock", F, 0, nullptr},
    {nullptr, nullptr, "PaddingBlockSize() as Integer", F, 0, nullptr},
};

REALinterfaceDefinition IHashAlgorithm = {kCurrentREALControlVersion, "IHashAlgorithm", HashAlgorithmMethods,
                                          CountOf(HashAlgorithmMethods)};
REALinterfaceDefinition IEncryptionAlgorithm = {kCurrentREALControlVersion, "IEncryptionAlgorithm",
                                                EncryptionAlgorithmMethods, CountOf(EncryptionAlgorithmMethods)};
REALinterfaceDefinition IEncryptionBlockAlgorithm = {kCurrentREALControlVersion, "IEncryptionBlockAlgorithm",
                                                     EncryptionBlockAlgorithmMethods,
                                                     CountOf(EncryptionBlockAlgorithmMethods)};

// Sixteen bytes of instance data, which the static_assert below pins.
struct ZipEngineHandleData {
    uint32_t words[4];
};

// Declared ahead so the method table and class definition can name these functions before their
// bodies.
void ZipEngineHandle_DefaultConstructor(REALobject instance);
void ZipEngineHandle_PrivateConstructor(REALobject);
void ZipEngineHandle_Destructor(REALobject);

// The one declared method is a Constructor() marked with kPrivateMemberFlags.
const REALmethodDefinition ZipEngineHandleMethods[] = {
    KX_METHOD(ZipEngineHandle_PrivateConstructor, "Constructor()", kPrivateMemberFlags),
};

REALclassDefinition ZipEngineHandleClass = {
    .version = kCurrentREALControlVersion,
    .name = "ZipEngineHandle",
    .dataSize = sizeof(ZipEngineHandleData),
    .constructor = (REALproc)ZipEngineHandle_DefaultConstructor,
    .destructor = (REALproc)ZipEngineHandle_Destructor,
    .methods = ZipEngineHandleMethods,
    .methodCount = CountOf(ZipEngineHandleMethods),
    .interfaces = "",
};

static_assert(sizeof(ZipEngineHandleData) == 16);

void ZipEngineHandle_DefaultConstructor(REALobject instance) {
    // ClassData gives this instance's data block for ZipEngineHandleClass.
    auto* data = ClassData<ZipEngineHandleData>(instance, &ZipEngineHandleClass);
    data->words[0] = 1;
    data->words[1] = 0;
    data->words[2] = 0;
    data->words[3] = 0;
}

// Both are empty: the data is plain words, with nothing to release.
void ZipEngineHandle_PrivateConstructor(REALobject) {}

void ZipEngineHandle_Destructor(REALobject) {}

}  // namespace

void PluginEntry() {
    if (!PassesDeclarationGate(REALGetRBVersion())) return;
    REALRegisterInterface(&IHashAlgorithm);
    REALRegisterInterface(&IEncryptionAlgorithm);
    REALRegisterInterface(&IEncryptionBlockAlgorithm);
    // Changes the definition before REALRegisterClass hands it to the host.
    SetClassConsoleSafe(&ZipEngineHandleClass);
    REALRegisterClass(&ZipEngineHandleClass);
}
