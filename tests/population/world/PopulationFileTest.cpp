// The population file: name and number encoding, the exact text written, reading it back (in any
// order, with strangers and gaps), hostile input, and the transfer into and out of the factory tables.

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/anim/AnimationClip.h"
#include "platform/core/GameObject.h"
#include "population/world/CitizenFactory.h"
#include "population/world/GajoWorker.h"
#include "population/world/PopulationFile.h"
#include "population/world/WorldFixture.h"
#include "support/PeakRss.h"

using namespace hp;
namespace pf = populationfile;

// Follows a population from XML text into the factory's static tables and back out to a file. The
// encoding and format tests use pf::write and pf::read on plain data, with one sample whose exact
// text is fixed. The world tests go through XMLLoader, where readText only fills popDBFile and
// loadData then moves it into CitizenFactory, so a refused text can be shown to leave the factory
// alone. The way back runs through ShippingHandler and XMLSaver. Those tables and the file paths
// are static, so the tests set what they rely on themselves.
TEST(PopulationFileEncoding, NamesWithColonsUseTheXmlNameEscape) {
    struct Case {
        const char* plain;
        const char* encoded;
    } cases[] = {{"Anchors:", "Anchors_x003A_"}, {"Quantos:", "Quantos_x003A_"},
                 {"Citizens", "Citizens"},       {"Trabalhador:", "Trabalhador_x003A_"},
                 {"a b", "a_x0020_b"},           {"1st", "_x0031_st"}};
    // Each row is checked both ways. The escape holds the character's code in four hex digits,
    // 003A for the colon and 0020 for the space. A digit needs it only in first place, where an
    // XML name may not have one, so "1st" becomes "_x0031_st".
    for (const Case& c : cases) {
        EXPECT_EQ(pf::encodeName(c.plain), c.encoded) << c.plain;
        EXPECT_EQ(pf::decodeName(c.encoded), c.plain) << c.encoded;
    }
    // Malformed escapes stay as written.
    EXPECT_EQ(pf::decodeName("x_x00G1_y"), "x_x00G1_y");
    // The closing underscore is absent here, and in the name above G is not a hex digit, so
    // neither is taken as an escape.
    EXPECT_EQ(pf::decodeName("_x003A"), "_x003A");
}

// The text must be the shortest that parses back to the same float, since the file is compared
// byte for byte and reloaded without drift. Exponents carry a capital E, a sign and at least two
// digits; 0.0001 is still written plainly, while 1e-5 becomes "1E-05".
TEST(PopulationFileEncoding, FloatsTakeTheShortestFormThatReadsBack) {
    struct Case {
        float value;
        const char* text;
    } cases[] = {{0.5f, "0.5"},        {1e-5f, "1E-05"},  {2.9f, "2.9"},
                 {100.0f, "100"},      {0.1f, "0.1"},     {-3.25f, "-3.25"},
                 {1.5e-7f, "1.5E-07"}, {1e20f, "1E+20"},  {123456.7f, "123456.7"},
                 {0.0001f, "0.0001"},  {INFINITY, "INF"}, {-INFINITY, "-INF"},
                 {NAN, "NaN"},         {0.0f, "0"}};
    for (const Case& c : cases) {
        EXPECT_EQ(pf::formatFloat(c.value), c.text);
        auto back = pf::parseFloat(c.text);
        ASSERT_TRUE(back.has_value()) << c.text;
        // NaN is unequal to itself, so equality cannot be used for it.
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(*back));
        else
            EXPECT_EQ(*back, c.value) << c.text;
    }
    // The whole text has to be a decimal number: "1.2.3" is refused although it starts with one,
    // and "1e" because its exponent has no digits.
    for (const char* bad : {"", "abc", "1.2.3", "0x10", "1e"})
        EXPECT_FALSE(pf::parseFloat(bad).has_value()) << bad;
}

namespace {

// One entry that uses most shapes the format has: attributes, repeated names, a nested position,
// an exponent float, an empty list (children) and an unset optional (animacao2). Its text stands
// in kSampleText, so a change here needs the same change there.
populationDB sampleDb() {
    populationDB db;
    ActorData a;
    a.quantidade = 12;
    a.adults = {"Adulto1", "Adulto2"};
    a.anchors = {{1.5f, 0.0f, -2.0f}};
    a.anchorRadius = 2;
    a.anchorHeight = 1;
    TrabalhadorData w;
    w.tipo = 1;
    w.count = 2;
    w.nome = "Carteiro";
    w.posicao = {22.0f, 0.0f, 0.0f};
    w.raioAtracao = 0.5f;
    w.animacao = "Vender";
    w.delivery = {0.0f, 0.0f, -24.0f};
    w.freedom = 1e-5f;
    a.worker.push_back(w);
    db.list.push_back(a);
    return db;
}

// The exact bytes expected for sampleDb, starting with the UTF-8 byte order mark. Quantity, radius
// and height are attributes while everything else is an element, and the colons in the names
// appear as _x003A_.
const char* kSampleText =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<populationDB xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\n"
    "  <Population>\n"
    "    <ActorData Quantos_x003A_=\"12\" AnchorRadius_x003A_=\"2\" AnchorHeight_x003A_=\"1\">\n"
    "      <Citizens>\n"
    "        <Adultos_x003A_>Adulto1</Adultos_x003A_>\n"
    "        <Adultos_x003A_>Adulto2</Adultos_x003A_>\n"
    "      </Citizens>\n"
    "      <Children />\n"
    "      <Position_x003A_>\n"
    "        <Anchors_x003A_>\n"
    "          <x>1.5</x>\n"
    "          <y>0</y>\n"
    "          <z>-2</z>\n"
    "        </Anchors_x003A_>\n"
    "      </Position_x003A_>\n"
    "      <Trabalhador_x003A_>\n"
    "        <Workers_x003A_>\n"
    "          <tipo>1</tipo>\n"
    "          <count>2</count>\n"
    "          <nome>Carteiro</nome>\n"
    "          <posicao>\n"
    "            <x>22</x>\n"
    "            <y>0</y>\n"
    "            <z>0</z>\n"
    "          </posicao>\n"
    "          <raioAtracao>0.5</raioAtracao>\n"
    "          <animacao>Vender</animacao>\n"
    "          <delivery>\n"
    "            <x>0</x>\n"
    "            <y>0</y>\n"
    "            <z>-24</z>\n"
    "          </delivery>\n"
    "          <freedom>1E-05</freedom>\n"
    "        </Workers_x003A_>\n"
    "      </Trabalhador_x003A_>\n"
    "    </ActorData>\n"
    "  </Population>\n"
    "</populationDB>\n";

}  // namespace

TEST(PopulationFileFormat, WritesTheDocumentByteForByte) {
    // The missing transaction clip name (none) leaves its element out; the empty child list is its
    // empty wrapper.
    EXPECT_EQ(pf::write(sampleDb()), kSampleText);
}

// Reads the writer's own output, so the byte order mark, the XML declaration and the escaped names
// must all be accepted by the reader.
TEST(PopulationFileFormat, ReadsBackWhatItWrites) {
    populationDB back;
    std::string error;
    ASSERT_TRUE(pf::read(pf::write(sampleDb()), back, error)) << error;
    ASSERT_EQ(back.list.size(), 1u);
    const ActorData& a = back.list[0];
    EXPECT_EQ(a.quantidade, 12);
    EXPECT_EQ(a.adults, (std::vector<std::string>{"Adulto1", "Adulto2"}));
    EXPECT_TRUE(a.children.empty());
    ASSERT_EQ(a.anchors.size(), 1u);
    EXPECT_EQ(a.anchors[0], Vector3(1.5f, 0.0f, -2.0f));
    EXPECT_EQ(a.anchorRadius, 2);
    EXPECT_EQ(a.anchorHeight, 1);
    ASSERT_EQ(a.worker.size(), 1u);
    const TrabalhadorData& w = a.worker[0];
    EXPECT_EQ(w.tipo, 1);
    EXPECT_EQ(w.count, 2);
    EXPECT_EQ(w.nome, "Carteiro");
    EXPECT_EQ(w.delivery, Vector3(0.0f, 0.0f, -24.0f));
    // Exact comparison is right here because the shortest form reads back to the same float.
    EXPECT_EQ(w.freedom, 1e-5f);
    EXPECT_EQ(w.animacao, "Vender");
    // An element left out comes back as no value, not as an empty string; otherwise writing again
    // would add an element that was not there.
    EXPECT_FALSE(w.animacao2.has_value());
    // Writing the result once more also catches the loss of a field that is not compared above,
    // such as raioAtracao.
    EXPECT_EQ(pf::write(back), kSampleText);
}

// Hand-written input: no declaration, workers placed before children, an unknown element beside
// and inside the known ones, and an unknown attribute. The known parts must still be found by
// name.
TEST(PopulationFileFormat, ReadsChildrenInAnyOrderIgnoresStrangersAndKeepsDefaults) {
    const char* text =
        "<populationDB><Extra a='1'/><Population><ActorData AnchorRadius_x003A_='7' Other='3'>"
        "<Trabalhador_x003A_><Workers_x003A_><animacao2>Negociar</animacao2><count>3</count>"
        "<delivery><z>5</z></delivery><unknown>9</unknown></Workers_x003A_></Trabalhador_x003A_>"
        "<Children><Criancas_x003A_>Crianca1</Criancas_x003A_></Children>"
        "</ActorData></Population></populationDB>";
    populationDB db;
    std::string error;
    ASSERT_TRUE(pf::read(text, db, error)) << error;
    ASSERT_EQ(db.list.size(), 1u);
    const ActorData& a = db.list[0];
    // The attribute is absent, so the default 0 stays.
    EXPECT_EQ(a.quantidade, 0);
    EXPECT_EQ(a.anchorRadius, 7);
    EXPECT_TRUE(a.adults.empty());
    EXPECT_EQ(a.children, std::vector<std::string>{"Crianca1"});
    ASSERT_EQ(a.worker.size(), 1u);
    EXPECT_EQ(a.worker[0].count, 3);
    EXPECT_EQ(a.worker[0].tipo, 0);
    EXPECT_FALSE(a.worker[0].nome.has_value());
    // Only z is given; the coordinates left out keep 0.
    EXPECT_EQ(a.worker[0].delivery, Vector3(0.0f, 0.0f, 5.0f));
    EXPECT_EQ(a.worker[0].animacao2, "Negociar");
}

class PopulationFileWorld : public test::WorldFixture {};

std::string repeated(const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}
// Wraps a body in a single entry. The attributes are joined directly to the tag name, so a
// non-empty string has to begin with a space.
std::string populationWith(const std::string& actorBody, const std::string& attributes = "") {
    return "<populationDB><Population><ActorData" + attributes + ">" + actorBody +
           "</ActorData></Population></populationDB>";
}

TEST_F(PopulationFileWorld, BrokenOrHostileFilesAreLoggedAndChangeNothing) {
    // A value unlike the ones in the texts below, checked again after the loop to show that no
    // refused text reached the factory.
    CitizenFactory::quantity_Production = 4;
    // Counts twice toward the limit, once as a definition and once as the worker it asks for, so
    // 60,001 of them make 120,002.
    const std::string worker = "<Workers_x003A_><count>1</count></Workers_x003A_>";
    // The limit of 100,000 applies to the sum over the whole file, not to one list or one entry:
    // two entries of 60,000 citizens would each pass alone but make 120,000 together. The anchors
    // case is just one over. The last case is small in content and is refused for its depth
    // instead.
    struct Case {
        std::string text;
        const char* log;
    } cases[] = {
        {"not xml at all <", "LoadXML: the population file cannot be read"},
        {"<other/>", "no populationDB element"},
        {"", "LoadXML: the population file cannot be read"},
        // 1,000 definitions of 100 workers each: 101,000 agents and definitions in all.
        {populationWith("<Trabalhador_x003A_>" +
                        repeated("<Workers_x003A_><count>100</count></Workers_x003A_>", 1000) +
                        "</Trabalhador_x003A_>"),
         "more than 100000 citizens, workers, worker definitions, anchors and model names in all"},
        // 60,001 definitions of one worker.
        {populationWith("<Trabalhador_x003A_>" + repeated(worker, 60001) + "</Trabalhador_x003A_>"),
         "more than 100000"},
        // Two entries of 60,000 citizens, and 100,001 anchors.
        {"<populationDB><Population>" + repeated("<ActorData Quantos_x003A_='60000'/>", 2) +
             "</Population></populationDB>",
         "more than 100000"},
        {populationWith("<Position_x003A_>" + repeated("<Anchors_x003A_/>", 100001) + "</Position_x003A_>"),
         "more than 100000"},
        {"<populationDB>" + repeated("<a>", 100000) + repeated("</a>", 100000) + "</populationDB>",
         "elements nested deeper than 32 levels"},
    };
    for (const Case& c : cases) {
        // The largest of these texts is close to 3 MB, so only its beginning goes into a failure
        // message.
        SCOPED_TRACE(c.text.substr(0, 80));
        XMLLoader loader;
        EXPECT_FALSE(loader.readText(c.text));
        EXPECT_TRUE(logged(c.log));
        EXPECT_TRUE(loader.popDBFile.list.empty());
        // Reading and refusing stays within a few times the text's own size (no agents are made).
        std::optional<long> extra = test::extraPeakKb([&] {
            // A fresh loader repeats the whole read inside the measured block, so what the first
            // one allocated is not counted.
            XMLLoader l;
            l.readText(c.text);
        });
        ASSERT_TRUE(extra);
        // The figure is in kilobytes, so the bound is 64 MB for texts of up to about 3 MB.
        EXPECT_LT(*extra, 64 * 1024);
    }
    EXPECT_EQ(CitizenFactory::quantity_Production, 4);

    // Positions the world cannot place are refused: the anchor is dropped, and so is a worker whose
    // base or delivery is not finite; the rest of the file is read.
    {
        // Three of the four anchors are dropped. 1E+30 is a finite float and is refused all the
        // same, so positions are held to a range as well as to being finite.
        XMLLoader loader;
        ASSERT_TRUE(loader.readText(populationWith(
            "<Position_x003A_><Anchors_x003A_><x>NaN</x></Anchors_x003A_>"
            "<Anchors_x003A_><x>1E+30</x></Anchors_x003A_><Anchors_x003A_><x>-INF</x></Anchors_x003A_>"
            "<Anchors_x003A_><x>3</x><y>0</y><z>4</z></Anchors_x003A_></Position_x003A_>"
            "<Trabalhador_x003A_><Workers_x003A_><count>1</count><posicao><x>INF</x></posicao></"
            "Workers_x003A_>"
            "<Workers_x003A_><count>1</count><delivery><z>NaN</z></delivery></Workers_x003A_>"
            "<Workers_x003A_><count>2</count><raioAtracao>INF</raioAtracao><freedom>NaN</freedom>"
            "</Workers_x003A_></Trabalhador_x003A_>")));
        ASSERT_EQ(loader.popDBFile.list.size(), 1u);
        const ActorData& a = loader.popDBFile.list[0];
        ASSERT_EQ(a.anchors.size(), 1u);
        EXPECT_EQ(a.anchors[0], Vector3(3, 0, 4));
        ASSERT_EQ(a.worker.size(), 1u);
        EXPECT_EQ(a.worker[0].count, 2);
        // A bad distance or freedom only falls back to 0. The worker stays, unlike one with a bad
        // position.
        EXPECT_EQ(a.worker[0].raioAtracao, 0.0f);
        EXPECT_EQ(a.worker[0].freedom, 0.0f);
        // The message shows the whole position, with 0 for the y and z that the text leaves out.
        EXPECT_TRUE(logged("LoadXML: anchor (nan, 0, 0) is not a finite position"));
        EXPECT_TRUE(logged("LoadXML: worker definition 0 refused"));
        EXPECT_TRUE(logged("raioAtracao inf is not a finite distance"));
    }

    // Values that do not parse, and counts no world could hold, keep their defaults.
    XMLLoader loader;
    ASSERT_TRUE(loader.readText(
        "<populationDB><Population><ActorData Quantos_x003A_='2147483647' AnchorRadius_x003A_='abc'>"
        "<Trabalhador_x003A_><Workers_x003A_><count>-5</count><raioAtracao>wide</raioAtracao>"
        "</Workers_x003A_></Trabalhador_x003A_></ActorData></Population></populationDB>"));
    ASSERT_EQ(loader.popDBFile.list.size(), 1u);
    // 2147483647 parses as an integer but fails the range check. It falls back to 0 before the
    // total is taken, so the file is still read instead of being refused as too large.
    EXPECT_EQ(loader.popDBFile.list[0].quantidade, 0);
    EXPECT_EQ(loader.popDBFile.list[0].anchorRadius, 0);
    // A negative count is treated like one that is too large.
    EXPECT_EQ(loader.popDBFile.list[0].worker[0].count, 0);
    EXPECT_EQ(loader.popDBFile.list[0].worker[0].raioAtracao, 0.0f);
    EXPECT_TRUE(logged("Quantos: 2147483647 is outside"));
    EXPECT_TRUE(logged("AnchorRadius: is not an integer"));
    EXPECT_TRUE(logged("raioAtracao is not a number"));

    // A file path that does not exist is reported too.
    XMLLoader::filePathOverride = "/nonexistent/population.xml";
    XMLLoader missing;
    // A file that cannot be opened gives false and a log line, as a text that cannot be parsed
    // does.
    EXPECT_FALSE(missing.LoadItems());
    EXPECT_TRUE(logged("cannot be opened"));
}

// Two entries are used to tell apart what the later one replaces (quantity, radius, anchors) from
// what adds up over both (templates and worker definitions).
TEST_F(PopulationFileWorld, LoadingReplacesAnchorsAndExtendsTemplatesAndWorkers) {
    // Present before loading, so the checks below can see that loaded models are appended after it
    // and do not replace it.
    CitizenFactory::listaTemplates_Adults_Production.push_back(model("Adulto3"));
    AnimationClip::Load("Hivewalk/Animations/Produzir");
    const char* text =
        "<populationDB><Population>"
        "<ActorData Quantos_x003A_='5' AnchorRadius_x003A_='3' AnchorHeight_x003A_='9'>"
        "<Citizens><Adultos_x003A_>Adulto1</Adultos_x003A_><Adultos_x003A_>Fantasma</Adultos_x003A_></"
        "Citizens>"
        "<Position_x003A_><Anchors_x003A_><x>1</x><y>0</y><z>1</z></Anchors_x003A_></Position_x003A_>"
        "<Trabalhador_x003A_><Workers_x003A_><nome>Padeiro</nome><count>1</count>"
        "<animacao>Produzir</animacao><animacao2>Produzir</animacao2></Workers_x003A_></Trabalhador_x003A_>"
        "</ActorData>"
        "<ActorData Quantos_x003A_='8' AnchorRadius_x003A_='6'>"
        "<Citizens><Adultos_x003A_>Adulto2</Adultos_x003A_></Citizens>"
        "<Children><Criancas_x003A_>Crianca1</Criancas_x003A_></Children>"
        "<Position_x003A_><Anchors_x003A_><x>2</x></Anchors_x003A_><Anchors_x003A_><x>3</x></Anchors_x003A_>"
        "<Anchors_x003A_><x>4</x></Anchors_x003A_></Position_x003A_>"
        "<Trabalhador_x003A_>"
        "<Workers_x003A_><nome>Ninguem</nome><count>1</count></Workers_x003A_>"
        "<Workers_x003A_><nome>Carteiro</nome></Workers_x003A_>"
        "<Workers_x003A_><nome>Carteiro</nome></Workers_x003A_>"
        "<Workers_x003A_><nome>Carteiro</nome><tipo>1</tipo><animacao2>Negociar</animacao2>"
        "<posicao><x>5</x></posicao></Workers_x003A_>"
        "</Trabalhador_x003A_></ActorData>"
        "</Population></populationDB>";
    XMLLoader loader;
    ASSERT_TRUE(loader.readText(text));
    // Reading has only filled popDBFile; this step looks up models and clips by name and creates
    // the anchor and key objects.
    loader.loadData();

    // Quantity, radius and anchors come from the second entry; templates and workers from both.
    EXPECT_EQ(CitizenFactory::quantity_Production, 8);
    EXPECT_EQ(CitizenFactory::anchorRadius_Production, 6.0f);
    ASSERT_EQ(CitizenFactory::anchors_Production.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        // Numbering starts at 0 for the entry's own anchors. The x values 2, 3 and 4 are those of
        // the second entry, so the first entry's anchor at x = 1 is gone.
        EXPECT_EQ(CitizenFactory::anchors_Production[k]->name(), "WalkerAnchor" + std::to_string(k));
        EXPECT_EQ(CitizenFactory::anchors_Production[k]->transform().position().x, 2.0f + k);
    }
    ASSERT_EQ(CitizenFactory::listaTemplates_Adults_Production.size(), 3u);  // Adulto3, Adulto1, Adulto2
    EXPECT_EQ(CitizenFactory::listaTemplates_Adults_Production[1]->name(), "Adulto1");
    EXPECT_EQ(CitizenFactory::listaTemplates_Children_Production.size(), 1u);
    // A model name that cannot be found is logged and left out of the templates, while the rest of
    // the entry still loads.
    EXPECT_TRUE(logged("Nao consegui encontrar a resource (GameObject) espcificada:Fantasma"));
    EXPECT_TRUE(logged("LoadXML: quantity citizens 8"));
    EXPECT_TRUE(logged("LoadXML:Carregou anchors 3"));
    EXPECT_TRUE(logged("LoadXML:Carregou templates Adult Citizens 3"));
    EXPECT_TRUE(logged("LoadXML:Carregou workers "));

    auto& defs = CitizenFactory::listaDefinicaoWorkers;
    // One definition from the first entry and four from the second, in file order, so defs[4] is
    // the second entry's last worker.
    ASSERT_EQ(defs.size(), 5u);
    // Equal clip names: production only.
    EXPECT_EQ(defs[0].animacaoInicial.name, "Produzir");
    EXPECT_FALSE(defs[0].animacao2.isValid());
    // An unknown model loads with none; every loaded worker has a delivery marker.
    EXPECT_FALSE(defs[1].boneco);
    EXPECT_TRUE(defs[1].posicaoDelivery);
    EXPECT_EQ(defs[4].tipo, Profession::ProfessionType::Two_States);
    EXPECT_EQ(defs[4].animacao2.name, "Negociar");
    EXPECT_EQ(defs[4].posicaoInicial->position().x, 5.0f);
    // Both markers of worker 3 of the second entry are "KeyAnchor3".
    ASSERT_EQ(CitizenFactory::keys_Production.size(), 10u);
    // Each definition adds two keys, its base and its delivery, so the five make ten and defs[4]
    // owns 8 and 9. The number in the name is the worker's place within its entry, 3, not its
    // place in the whole list, 4, so key names are not unique.
    EXPECT_EQ(CitizenFactory::keys_Production[8]->name(), "KeyAnchor3");
    EXPECT_EQ(CitizenFactory::keys_Production[9]->name(), "KeyAnchor3");

    // The factory skips the definition without a model with its own error.
    floor(20.0f);
    // Only the definition without a model is kept, so the empty producer list below shows that it
    // was skipped.
    CitizenFactory::listaDefinicaoWorkers = {defs[1]};
    CitizenFactory().GenerateWorkingPopulation();
    EXPECT_TRUE(logged(
        "Please add a character to the list of workers!! Alternatively, please delete the empty entry."));
    EXPECT_TRUE(CitizenFactory::listaProdutores.empty());
}

TEST_F(PopulationFileWorld, SavingWritesTheFactoryTablesWhenTheManagerObjectExists) {
    // The process id in the name keeps test runs at the same time from writing to one file.
    std::string out =
        (std::filesystem::temp_directory_path() / ("hp-pop-" + std::to_string(::getpid()) + ".xml")).string();
    XMLSaver::outputPath = out;
    CitizenFactory::quantity_Production = 3;
    CitizenFactory::anchorRadius_Production = 2.9f;
    // The null slots here and in the anchors are empty table entries; saving has to pass over them
    // and log them, not write them or stop.
    CitizenFactory::listaTemplates_Adults_Production = {model("Adulto1"), nullptr};
    CitizenFactory::anchors_Production = {&marker("A", {4, 0, 4}), nullptr};
    // Has no model and no markers, so saving must cope with null references in a worker definition
    // too.
    ClassWorkerProducao def;
    def.count = 1;
    CitizenFactory::listaDefinicaoWorkers = {def};

    // Without an object named "Hivewalk", "Hive Walk" or "Hive-Walk" nothing is written.
    std::filesystem::remove(out);
    EXPECT_FALSE(ShippingHandler::saveDataToXML());
    // Any earlier file was removed just before the call, so finding one now would mean that the
    // save had written it.
    EXPECT_FALSE(std::filesystem::exists(out));

    // One of the three accepted names is enough to let the save go ahead.
    GameObject::Create("Hive-Walk");
    ShippingHandler::PrepareShipping();
    std::ifstream in(out, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The path is static and the file lies in the shared temporary directory, so both are tidied
    // up before the assertions below, which may leave the test early.
    XMLSaver::outputPath.clear();
    std::filesystem::remove(out);
    populationDB db;
    std::string error;
    ASSERT_TRUE(pf::read(text.str(), db, error)) << error;
    ASSERT_EQ(db.list.size(), 1u);
    EXPECT_EQ(db.list[0].anchorRadius, 2);  // truncated toward zero
    EXPECT_EQ(db.list[0].adults, std::vector<std::string>{"Adulto1"});
    EXPECT_EQ(db.list[0].anchors.size(), 1u);
    ASSERT_EQ(db.list[0].worker.size(), 1u);
    // The definition has no model, so the name is left out, and its null base marker is written as
    // the origin.
    EXPECT_FALSE(db.list[0].worker[0].nome.has_value());
    EXPECT_EQ(db.list[0].worker[0].posicao, Vector3(0.0f));
    EXPECT_TRUE(logged("There is no associated 3d model (citizen)!"));
    EXPECT_TRUE(logged("There is no anchors (anchor)!"));

    // A write that fails is caught and logged.
    XMLSaver::outputPath = "/proc/hp-no-such-dir/population.xml";
    // The failure is reported by the return value and the log, and does not reach the caller as an
    // exception.
    EXPECT_FALSE(ShippingHandler::saveDataToXML());
    XMLSaver::outputPath.clear();
    EXPECT_TRUE(logged("ShippingHandler: saving the population file failed"));
}
