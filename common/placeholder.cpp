// Replaced as the store and text helpers arrive.
namespace kestrine {}
