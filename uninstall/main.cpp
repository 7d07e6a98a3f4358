// Uninstall.exe: removes an installation of Darvena. (Being built.)
int main() { return 0; }
