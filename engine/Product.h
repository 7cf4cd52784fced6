#pragma once

// The product's own constants. The addresses are under a reserved domain so that tests and demos never
// open a real site; a release build for the maker sets its own here.
namespace Product {
inline constexpr char Name[] = "Quorvel";
inline constexpr char Maker[] = "Braxhollow";
inline constexpr char HomePage[] = "www.braxhollow.example";
// The entry among the installed programs links to these.
inline constexpr char AboutAddress[] = "https://www.braxhollow.example/quorvel";
inline constexpr char HelpAddress[] = "https://www.braxhollow.example/quorvel/help";
inline constexpr char MusicPageAddress[] = "https://video.braxhollow.example/quorvel-celebration";
// The name of the lock that setup and the uninstaller hold while they run (OneRun.h): with a suffix for
// whose runs it keeps apart, of its private namespaces, or, where the system has none, of its objects in
// the namespace every session shares.
inline constexpr char OneRunLock[] = "Braxhollow.Quorvel.Setup";
} // namespace Product
