// The Java bridge: calls by name, Java-side errors, proxies on the Java-side thread, and
// packaged files read through java.net.URL from a zip archive and from a folder.
#include "android/AndroidJava.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "EngineTestSupport.h"
#include "device/DeviceProfile.h"

namespace {

using Android::AndroidJavaClass;
using Android::AndroidJavaException;
using Android::AndroidJavaObject;
using Android::AndroidJavaProxy;
using Android::Arg;
using Android::JavaArgs;
using Android::JavaClassDefinition;
using Android::JavaClassRegistry;
using Android::JavaObject;
using Android::JavaValue;

// A recording class: remembers its constructor argument and answers a few typed methods.
class Counter final : public JavaObject {
 public:
  // The methods are lambdas kept by the object itself, so the one for "label" can capture this
  // without outliving it. Arg<T> reads an argument by position and checks its type: text given to
  // "add" ends in a Java exception, while an int given to "half" is widened to double.
  explicit Counter(std::string label) : JavaObject("com.test.Counter"), label_(std::move(label)) {
    Define("add", [](JavaArgs a) -> JavaValue { return Arg<std::int32_t>(a, 0) + Arg<std::int32_t>(a, 1); });
    Define("label", [this](JavaArgs) -> JavaValue { return label_; });
    Define("half", [](JavaArgs a) -> JavaValue { return Arg<double>(a, 0) / 2; });
    Define("negate", [](JavaArgs a) -> JavaValue { return !Arg<bool>(a, 0); });
    // An empty value plays the part of Java's null; the caller sees std::nullopt or a null object,
    // depending on the type it asks for.
    Define("nothing", [](JavaArgs) -> JavaValue { return {}; });
  }

 private:
  std::string label_;
};

class AndroidJavaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    JavaClassDefinition counter("com.test.Counter");
    counter.construct = [](JavaArgs a) -> std::shared_ptr<JavaObject> { return std::make_shared<Counter>(Arg<std::string>(a, 0)); };
    counter.staticMethods["twice"] = [](JavaArgs a) -> JavaValue { return Arg<std::int64_t>(a, 0) * 2; };
    counter.staticFields["VERSION"] = [] { return JavaValue(std::string("1.2")); };
    JavaClassRegistry::Register(std::move(counter));

    // Calls the listener later, from Java code, as the Java side does.
    JavaClassDefinition notifier("com.test.Notifier");
    notifier.staticMethods["notifyLater"] = [](JavaArgs a) -> JavaValue {
      // The posted task runs after this method may have returned, so the listener and the text are
      // taken out of the arguments first. The shared pointer in the capture keeps the listener
      // alive until the callback is done.
      auto listener = Arg<std::shared_ptr<JavaObject>>(a, 0);
      std::string text = Arg<std::string>(a, 1);
      Android::JavaThread::Post([listener, text] {
        // With the text "ready" this becomes onEvent("ready", 7), which the recording listener
        // writes down as "onEvent(ready,7)".
        const JavaValue argsArray[] = {text, std::int32_t{7}};
        listener->Invoke("onEvent", argsArray);
      });
      return {};
    };
    JavaClassRegistry::Register(std::move(notifier));
  }
  void TearDown() override {
    // The class registry outlives the fixture, so the test classes are removed to keep them from
    // being found by other tests in the same process.
    JavaClassRegistry::Unregister("com.test.Counter");
    JavaClassRegistry::Unregister("com.test.Notifier");
  }
};

TEST_F(AndroidJavaTest, CallsByNameWithTypedArgumentsAndResults) {
  const AndroidJavaObject counter("com.test.Counter", "c1");
  EXPECT_EQ(counter.ClassName(), "com.test.Counter");
  EXPECT_EQ(counter.Call<int>("add", 2, 3), 5);
  EXPECT_EQ(counter.Call<std::string>("label"), "c1");
  EXPECT_DOUBLE_EQ(counter.Call<double>("half", 5.0), 2.5);
  EXPECT_DOUBLE_EQ(counter.Call<double>("half", 3), 1.5);  // int widens to double
  EXPECT_TRUE(counter.Call<bool>("negate", false));
  EXPECT_EQ(counter.Call<std::optional<std::string>>("nothing"), std::nullopt);
  EXPECT_TRUE(counter.Call<AndroidJavaObject>("nothing").IsNull());
  counter.Call("add", 1, 1);  // result dropped

  const AndroidJavaClass type("com.test.Counter");
  // The argument is passed as a 64-bit value because the static method reads one; the result is 21
  // * 2 = 42.
  EXPECT_EQ(type.CallStatic<std::int64_t>("twice", 21LL), 42);
  EXPECT_EQ(type.GetStatic<std::string>("VERSION"), "1.2");
}

TEST_F(AndroidJavaTest, UnknownClassesMethodsAndFieldsThrowJavaExceptions) {
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* javaException;
  };
  // A mismatch has two different outcomes: a wrong argument type is an IllegalArgumentException
  // raised inside the method, while a wrong result type is a ClassCastException raised after the
  // method has returned its value.
  const std::vector<Case> cases = {
      {"unknown class", [] { AndroidJavaClass("com.test.Missing"); }, "java.lang.ClassNotFoundException"},
      {"unknown class object", [] { AndroidJavaObject("com.test.Missing"); }, "java.lang.ClassNotFoundException"},
      {"unknown method", [] { AndroidJavaObject("com.test.Counter", "c").Call("fly"); }, "java.lang.NoSuchMethodError"},
      {"unknown static method", [] { AndroidJavaClass("com.test.Counter").CallStatic("fly"); }, "java.lang.NoSuchMethodError"},
      {"unknown field", [] { AndroidJavaClass("com.test.Counter").GetStatic<int>("MISSING"); }, "java.lang.NoSuchFieldError"},
      {"wrong argument", [] { AndroidJavaObject("com.test.Counter", "c").Call<int>("add", "x", 1); }, "java.lang.IllegalArgumentException"},
      {"wrong result type", [] { AndroidJavaObject("com.test.Counter", "c").Call<int>("label"); }, "java.lang.ClassCastException"},
      {"after Dispose",
       [] {
         AndroidJavaObject object("com.test.Counter", "c");
         // Drops the reference to the Java object, so the next call reports a null pointer even
         // though "add" exists and its arguments fit.
         object.Dispose();
         object.Call<int>("add", 1, 2);
       },
       "java.lang.NullPointerException"},
      {"malformed URL", [] { AndroidJavaObject("java.net.URL", "ftp://127.0.0.1/x"); }, "java.net.MalformedURLException"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.call();
      // Reached when the call did not throw. ADD_FAILURE records this and lets the loop go on,
      // where FAIL would return and skip the remaining rows.
      ADD_FAILURE() << "no exception";
    } catch (const AndroidJavaException& error) {
      EXPECT_EQ(error.JavaClassName(), c.javaException);
    }
  }
}

// Invoke() runs on the Java-side thread while the test waits on its own, so the mutex guards the
// recorded fields. A test waits with WaitForCall() and then takes the lock itself before it reads
// them.
class RecordingListener final : public AndroidJavaProxy {
 public:
  RecordingListener() : AndroidJavaProxy("com.test.Listener") {}
  JavaValue Invoke(const std::string& methodName, JavaArgs args) override {
    std::lock_guard lock(mutex);
    calls.push_back(methodName + "(" + Arg<std::string>(args, 0) + "," + std::to_string(Arg<std::int32_t>(args, 1)) + ")");
    // Recorded here because this can be asked only from inside the callback; the test compares the
    // values later from its own thread.
    onJavaThread = Android::JavaThread::IsCurrent();
    thread = std::this_thread::get_id();
    called.notify_all();
    return {};
  }
  bool WaitForCall() {
    std::unique_lock lock(mutex);
    // The predicate looks at the recorded calls, so a callback that came before the wait is not
    // missed and a spurious wake-up does not end it. After 10 seconds without a call the result is
    // false.
    return called.wait_for(lock, std::chrono::seconds(10), [this] { return !calls.empty(); });
  }

  std::mutex mutex;
  std::condition_variable called;
  std::vector<std::string> calls;
  bool onJavaThread = false;
  std::thread::id thread;
};

TEST_F(AndroidJavaTest, AProxyIsCalledBackOnTheJavaSideThread) {
  // Held by shared pointer because the test and the posted Java-side task both keep the listener.
  auto listener = std::make_shared<RecordingListener>();
  AndroidJavaClass("com.test.Notifier").CallStatic("notifyLater", listener, "ready");
  ASSERT_TRUE(listener->WaitForCall());
  std::lock_guard lock(listener->mutex);
  EXPECT_EQ(listener->calls, std::vector<std::string>{"onEvent(ready,7)"});
  EXPECT_TRUE(listener->onJavaThread);
  // Checked in two ways: the bridge must call it the Java-side thread, and its identifier must
  // differ from that of the test's thread.
  EXPECT_NE(listener->thread, std::this_thread::get_id());
}

TEST_F(AndroidJavaTest, TheEnginePlayerOffersTheCurrentActivity) {
  const AndroidJavaClass player(Android::kEnginePlayerClass);
  const auto activity = player.GetStatic<AndroidJavaObject>("currentActivity");
  ASSERT_FALSE(activity.IsNull());
  const auto packages = activity.Call<AndroidJavaObject>("getPackageManager");
  // A package that is not installed gives a null launch intent, not an exception.
  EXPECT_TRUE(packages.Call<AndroidJavaObject>("getLaunchIntentForPackage", "com.other.app").IsNull());
}

TEST_F(AndroidJavaTest, ThePackageManagerKnowsTheDeviceProfilesPackages) {
  // The device profile is shared by the whole process, so the old one is saved here and put back
  // at the end.
  const auto previous = Android::DeviceProfile::Current();
  Android::DeviceProfile device;
  device.installedPackages = {"com.example.installed"};
  Android::DeviceProfile::SetCurrent(device);
  const AndroidJavaClass player(Android::kEnginePlayerClass);
  const auto packages = player.GetStatic<AndroidJavaObject>("currentActivity").Call<AndroidJavaObject>("getPackageManager");
  // Looks up one package from the profile's list and one missing from it, so an answer that
  // ignored the list would fail one of the two checks.
  EXPECT_FALSE(packages.Call<AndroidJavaObject>("getLaunchIntentForPackage", "com.example.installed").IsNull());
  EXPECT_TRUE(packages.Call<AndroidJavaObject>("getLaunchIntentForPackage", "com.facebook.orca").IsNull());
  // The checks above use EXPECT, so a failed one still gets here. An ASSERT would return early and
  // leave the changed profile to later tests.
  Android::DeviceProfile::SetCurrent(*previous);
}

// A package holding assets/data.txt, as a zip archive and as a folder, with a file beside it
// that entries must never reach.
class PackagedFileTest : public ::testing::TestWithParam<bool> {
 protected:
  // The text has a plain line feed, a two-byte UTF-8 letter, a carriage return with line feed, and
  // no line end after the last line: 27 bytes that read as three lines.
  static constexpr const char* kText = "first line\nsecond \xC3\xBC\r\nthird";

  void SetUp() override {
    // Lies next to the package and not in it, as a real file that the paths climbing out of the
    // package would reach if they were followed.
    std::ofstream(folder.path() / "secret.txt") << "secret";
    if (GetParam()) {
      package = (folder.path() / "game.apk").string();
      int error = 0;
      zip_t* archive = zip_open(package.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
      ASSERT_NE(archive, nullptr);
      // The last argument 0 tells libzip not to free the buffer. The archive reads it when it is
      // closed, so the buffer must live until then, which a constant text does.
      zip_source_t* source = zip_source_buffer(archive, kText, std::strlen(kText), 0);
      ASSERT_GE(zip_file_add(archive, "assets/data.txt", source, ZIP_FL_OVERWRITE), 0);
      // The archive is written to disk here; before this call there is no finished package to
      // open.
      ASSERT_EQ(zip_close(archive), 0);
    } else {
      package = (folder.path() / "game").string();
      std::filesystem::create_directories(std::filesystem::path(package) / "assets");
      // Binary mode keeps the line ends as they are, so that the folder and the archive hold the
      // same bytes.
      std::ofstream(std::filesystem::path(package) / "assets" / "data.txt", std::ios::binary) << kText;
    }
  }
  // The URL has the same form for both kinds of package, so the reader has to find out by itself
  // whether the path names an archive or a folder.
  std::string Url(const std::string& entry) const { return "jar:file://" + package + "!/" + entry; }

  EngineTest::TempFolder folder;
  std::string package;
};

TEST_P(PackagedFileTest, BytesAndLinesAreReadThroughUrl) {
  const AndroidJavaObject url("java.net.URL", Url("assets/data.txt"));
  const auto stream = url.Call<AndroidJavaObject>("openStream");
  const int available = stream.Call<int>("available");
  ASSERT_EQ(available, static_cast<int>(std::strlen(kText)));
  // The bytes are signed, as in Java. The buffer is passed by shared pointer so that read() fills
  // the vector the test holds and not a copy of it.
  auto buffer = std::make_shared<std::vector<std::int8_t>>(static_cast<std::size_t>(available));
  EXPECT_EQ(stream.Call<int>("read", buffer), available);
  EXPECT_EQ(std::string(buffer->begin(), buffer->end()), kText);
  // The first read took everything, so the second reports the end of the stream with -1, not 0.
  EXPECT_EQ(stream.Call<int>("read", buffer), -1);
  stream.Call("close");

  // Opens a second stream from the same URL, because the first one has been read to its end and
  // closed.
  const AndroidJavaObject reader("java.io.BufferedReader",
                                 AndroidJavaObject("java.io.InputStreamReader", url.Call<AndroidJavaObject>("openStream")));
  // readLine gives null at the end, which arrives as an empty optional and ends the loop. Line
  // ends are removed, with the carriage return and line feed counted as one, and the last line is
  // returned although nothing ends it.
  std::vector<std::string> lines;
  while (auto line = reader.Call<std::optional<std::string>>("readLine")) lines.push_back(*line);
  EXPECT_EQ(lines, (std::vector<std::string>{"first line", "second \xC3\xBC", "third"}));
}

TEST_P(PackagedFileTest, MissingEntriesAndEntriesOutsideThePackageAreNotFound) {
  // The second entry goes into assets, up to the package and up once more, which for the folder
  // package is exactly the secret file. The absolute path matters because joining one to a base
  // with std::filesystem drops the base. Each must look just like an entry that does not exist.
  for (const std::string entry : {"assets/none.txt", "assets/../../secret.txt", "../secret.txt", "/etc/hostname"}) {
    SCOPED_TRACE(entry);
    const AndroidJavaObject url("java.net.URL", Url(entry));
    try {
      url.Call<AndroidJavaObject>("openStream");
      ADD_FAILURE() << "opened";
    } catch (const AndroidJavaException& error) {
      EXPECT_EQ(error.JavaClassName(), "java.io.FileNotFoundException");
    }
  }
}

// Bool() supplies false and true, so each test of this fixture runs once on a folder and once on
// an archive, and the suffix in its name tells which one failed.
INSTANTIATE_TEST_SUITE_P(ZipAndFolder, PackagedFileTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? std::string("Zip") : std::string("Folder"); });

}  // namespace
