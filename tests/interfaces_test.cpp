// The declaration plug-ins: gates, registration order, declarations, constants.
#include <limits>

#include "test_support.h"

using kxtest::MakeHost;

namespace {

const char* const kDeclarationPlugins[] = {"KxLGInterfaces", "KxStreamInterfaces", "KxEncryptionInterfaces",
                                            "GridEnums"};

std::vector<std::string> Declarations(const std::vector<kxhost::MethodInfo>& methods) {
    std::vector<std::string> out;
    for (const auto& m : methods) out.push_back(m.def->declaration);
    return out;
}

}  // namespace

// A version that compares unordered (NaN) is not below 5.5: it registers.
TEST(DeclarationPlugins, GateAtFivePointFive) {
    struct Case {
        double version;
        bool versionEntry;
        bool registers;
    };
    // Any comparison with NaN is false, so a rule that refuses only versions below 5.5 lets NaN
    // through; the negated NaN shows that its sign bit changes nothing.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 5.49 sits just below the gate and 5.5 exactly on it. A host without the version entry, given
    // 0.0, registers nothing.
    for (Case c : {Case{5.49, true, false}, Case{5.5, true, true}, Case{0.0, false, false}, Case{2019.0, true, true},
                   Case{nan, true, true}, Case{-nan, true, true}}) {
        // A fresh host for each case starts with no plug-ins, so registrations made under one
        // version cannot carry over to the next.
        auto h = MakeHost({}, c.version, c.versionEntry);
        for (const char* p : kDeclarationPlugins) {
            // Load succeeds below the gate as well; the gate shows only in what gets registered,
            // not in Load's result.
            ASSERT_TRUE(h->Load(p));
            EXPECT_EQ(!h->Registrations(p).empty(), c.registers) << p << " at " << c.version;
        }
    }
}

TEST(DeclarationPlugins, RegistrationOrder) {
    // 5.5 is the lowest version that registers, so every declaration must already be accepted
    // there.
    auto h = MakeHost({"KxLGInterfaces", "KxStreamInterfaces", "KxEncryptionInterfaces", "GridEnums"}, 5.5);
    using V = std::vector<std::string>;
    // Registrations come back as kind and name, in the order the plug-in declared them, so a
    // reordered table fails here.
    EXPECT_EQ(h->Registrations("KxLGInterfaces"), (V{"interface IGraphicsEffect", "interface IGraphicsEffectInPlace"}));
    EXPECT_EQ(h->Registrations("KxStreamInterfaces"),
              (V{"interface IStreamWriter", "interface IStreamReader", "interface IBinaryStreamReader",
                 "interface IBinaryStreamWriter", "interface IBlockReader", "interface IBlockWriter",
                 "interface IProgressHandler", "interface IProgressHandlerV2"}));
    EXPECT_EQ(h->Registrations("KxEncryptionInterfaces"),
              (V{"interface IHashAlgorithm", "interface IEncryptionAlgorithm", "interface IEncryptionBlockAlgorithm",
                 "class ZipEngineHandle"}));
    EXPECT_EQ(h->Registrations("GridEnums"), (V{"module CellAlignment", "module ColumnAlignment",
                                                 "module CellFactoryType", "module GridMeasure",
                                                 "module GridMarkerPosition"}));
    // No declaration problems means the host found nothing wrong in any declaration string of the
    // four plug-ins.
    EXPECT_TRUE(h->DeclarationProblems().empty());
}

TEST(DeclarationPlugins, InterfaceDeclarationsExactly) {
    auto h = MakeHost({"KxLGInterfaces", "KxStreamInterfaces", "KxEncryptionInterfaces"});
    using V = std::vector<std::string>;
    // Declarations are compared as exact strings in table order. Spellings such as "Count" against
    // "count", and no blank after a comma, must match character for character.
    const std::pair<const char*, V> expected[] = {
        {"IGraphicsEffect", {"Apply(source as Picture) as Picture"}},
        {"IGraphicsEffectInPlace", {"ApplyInPlace(source as Picture)"}},
        {"IStreamWriter", {"Write(data as String)", "LastError() as Integer"}},
        {"IStreamReader", {"Read(Count as Integer) as String", "LastError() as Integer"}},
        {"IBinaryStreamReader", {"Read(count as Integer) as String", "EOF() as Boolean", "LastError() as Integer"}},
        {"IBinaryStreamWriter", {"Write(data as String)", "LastError() as Integer"}},
        {"IBlockReader", {"ReadBlock() as Integer", "EOF() as Boolean", "LastError() as Integer"}},
        {"IBlockWriter", {"WriteBlock(count as Integer)", "LastError() as Integer"}},
        {"IProgressHandler", {"OnProgress(value as Integer,total as Integer)"}},
        {"IProgressHandlerV2",
         {"OnProgress(value as UInt64,total as UInt64,extraInfo as UInt64,ByRef cancel as Boolean)"}},
        {"IHashAlgorithm", {"Update(data as String)", "Final() as String"}},
        {"IEncryptionAlgorithm",
         {"Encrypt(data as String) as String", "Decrypt(data as String) as String", "FinishEncrypt() as String",
          "FinishDecrypt() as String", "PaddingBlockSize() as Integer"}},
        {"IEncryptionBlockAlgorithm",
         {"Encrypt(data as MemoryBlock) as MemoryBlock", "Decrypt(data as MemoryBlock) as MemoryBlock",
          "FinishEncryptBlock() as MemoryBlock", "FinishDecryptBlock() as MemoryBlock",
          "PaddingBlockSize() as Integer"}},
    };
    for (const auto& [name, decls] : expected) {
        // FindInterface gives null for a name that was never registered; the ASSERT stops this
        // test before the dereferences below.
        const kxhost::InterfaceInfo* i = h->FindInterface(name);
        ASSERT_TRUE(i) << name;
        // Every interface definition carries the same version value, 13.
        EXPECT_EQ(i->def->version, 13u);
        EXPECT_EQ(Declarations(i->methods), decls) << name;
        for (const auto& m : i->methods) {
            // Each method has flags 4 and a null function pointer: the interfaces declare methods
            // but supply no code for them.
            EXPECT_EQ(m.def->mFlags, 4u) << m.def->declaration;
            EXPECT_EQ(m.def->function, nullptr);
        }
    }
    // The two writers share one method table.
    EXPECT_EQ(h->FindInterface("IStreamWriter")->def->methods, h->FindInterface("IBinaryStreamWriter")->def->methods);
}

TEST(DeclarationPlugins, ZipEngineHandle) {
    auto h = MakeHost({"KxEncryptionInterfaces"});
    // The class is looked up by name; a null result means the encryption plug-in never registered
    // it.
    const kxhost::ClassInfo* c = h->FindClass("ZipEngineHandle");
    ASSERT_TRUE(c);
    // The class keeps 16 bytes of data of its own, read back below as four 32-bit words.
    EXPECT_EQ(c->def->dataSize, 16u);
    EXPECT_EQ(c->def->mFlags, 4u);  // console-safe
    // An empty interfaces string: the class declares no interface to implement.
    EXPECT_STREQ(c->def->interfaces, "");
    // The class has exactly one method, its constructor.
    ASSERT_EQ(c->methods.size(), 1u);
    EXPECT_STREQ(c->methods[0].def->declaration, "Constructor()");
    EXPECT_EQ(c->methods[0].def->mFlags, 0x80u);

    // Construct makes an instance and runs the named constructor on it; the test owns the result
    // and releases it below.
    REALobject handle = h->Construct("ZipEngineHandle", "Constructor()");
    ASSERT_TRUE(handle);
    auto* words = h->DataAs<uint32_t>(handle, "ZipEngineHandle");
    // The constructor sets the first word to 1 and leaves the other three at 0.
    EXPECT_EQ((std::vector<uint32_t>(words, words + 4)), (std::vector<uint32_t>{1, 0, 0, 0}));
    h->Release(handle);
    // The check runs only after Release, so the handle made above no longer counts as held when
    // the host's state is inspected.
    EXPECT_HOST_CLEAN(*h);
}

TEST(DeclarationPlugins, GridConstantsExactly) {
    auto h = MakeHost({"GridEnums"});
    using V = std::vector<std::string>;
    // Each module's constant declarations, spelled as stored, with hex values written in the "&h"
    // form.
    const std::pair<const char*, V> expected[] = {
        {"CellAlignment", {"Left = 0", "Center = 1", "Right = -1", "Truncate = 10", "InheritFromColumn = 20"}},
        {"ColumnAlignment", {"Left = 0", "Center = 1", "Right = -1", "Truncate = 10"}},
        {"CellFactoryType",
         {"Normal = 0", "Extended = 1", "ProgressBar = 2", "CheckBox = 3", "SmallCheckBox = 4", "PopUpMenu = 5"}},
        {"GridMeasure", {"HeaderHeight = 0", "ContentAreaHeight = 1", "ContentAreaWidth = 2", "ScrollbarWidth = 10"}},
        {"GridMarkerPosition", {"None = &h0", "TopLeft = &h1", "TopRight = &h3"}},
    };
    for (const auto& [name, constants] : expected) {
        const kxhost::ModuleInfo* m = h->FindModule(name);
        ASSERT_TRUE(m) << name;
        // These modules hold constants only, with no methods.
        EXPECT_EQ(m->def->methodCount, 0u);
        V actual;
        // Constants are read straight from the definition's array, constantCount of them, so both
        // the order and the count must match.
        for (uint32_t i = 0; i < m->def->constantCount; ++i) actual.push_back(m->def->constants[i].declaration);
        EXPECT_EQ(actual, constants) << name;
    }
    // ConstantInteger evaluates a declaration's value: "Right = -1" gives -1 and "TopRight = &h3"
    // gives 3, so negative and hex forms both parse.
    EXPECT_EQ(h->ConstantInteger("CellAlignment", "Right"), -1);
    EXPECT_EQ(h->ConstantInteger("ColumnAlignment", "Right"), -1);
    EXPECT_EQ(h->ConstantInteger("GridMarkerPosition", "TopRight"), 3);
    // InheritFromColumn is declared only in CellAlignment, so looking it up in ColumnAlignment
    // finds nothing.
    EXPECT_FALSE(h->Constant("ColumnAlignment", "InheritFromColumn"));
}
