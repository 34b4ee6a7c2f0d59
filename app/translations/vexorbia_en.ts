<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="pl">
<context>
    <name>Tf_main</name>
    <message>
        <source>Brak pamięci dla %1 ciał; układ zachowuje swoje jedyne ciało</source>
        <translation>Out of memory for %1 bodies; the system keeps its 1 body</translation>
    </message>
    <message>
        <source>Brak pamięci dla %1 ciał; układ zachowuje swoje ciała w liczbie %2</source>
        <translation>Out of memory for %1 bodies; the system keeps its %2 bodies</translation>
    </message>
</context>
<context>
    <name>vx::HelpBox</name>
    <message>
        <source>Vexorbia – pomoc</source>
        <translation>Vexorbia – help</translation>
    </message>
    <message>
        <source>Podaj liczbę ciał</source>
        <translation>Body count</translation>
    </message>
    <message>
        <source>liczba ciał układu</source>
        <translation>the number of bodies in the system</translation>
    </message>
    <message>
        <source>Krok czasowy</source>
        <translation>Time step</translation>
    </message>
    <message>
        <source>czas jednego kroku ruchu, w sekundach (s)</source>
        <translation>the time of one step of the motion, in seconds (s)</translation>
    </message>
    <message>
        <source>Ilość kroków</source>
        <translation>Step count</translation>
    </message>
    <message>
        <source>liczba kroków; ruch trwa krok czasowy razy ilość kroków sekund</source>
        <translation>the number of steps; the motion lasts the time step times the step count, in seconds</translation>
    </message>
    <message>
        <source>masa</source>
        <translation>mass</translation>
    </message>
    <message>
        <source>masa ciała, w kilogramach (kg); ciało o masie 0 nie bierze udziału</source>
        <translation>the body&apos;s mass, in kilograms (kg); a body of mass 0 takes no part</translation>
    </message>
    <message>
        <source>x, y, z</source>
        <translation>x, y, z</translation>
    </message>
    <message>
        <source>początkowe położenie ciała, w metrach (m)</source>
        <translation>the body&apos;s initial position, in metres (m)</translation>
    </message>
    <message>
        <source>Vx, Vy, Vz</source>
        <translation>Vx, Vy, Vz</translation>
    </message>
    <message>
        <source>początkowa prędkość ciała, w metrach na sekundę (m/s)</source>
        <translation>the body&apos;s initial velocity, in metres per second (m/s)</translation>
    </message>
    <message>
        <source>obszar obserwacji</source>
        <translation>observed area</translation>
    </message>
    <message>
        <source>szerokość obszaru widocznego na rysunku, w metrach (m)</source>
        <translation>the width of the area seen in the picture, in metres (m)</translation>
    </message>
    <message>
        <source>oddalenie</source>
        <translation>distance</translation>
    </message>
    <message>
        <source>odległość obserwatora od układu, w metrach (m)</source>
        <translation>the observer&apos;s distance from the system, in metres (m)</translation>
    </message>
    <message>
        <source>rot OX, rot OY, rot OZ</source>
        <translation>rot OX, rot OY, rot OZ</translation>
    </message>
    <message>
        <source>obrót widoku wokół osi X, potem Y, potem Z, w stopniach (całkowitych)</source>
        <translation>the view&apos;s turn about the X, then the Y, then the Z axis, in whole degrees</translation>
    </message>
    <message>
        <source>symulacja ruchu ciał pod wpływem grawitacji</source>
        <translation>simulation of bodies moving under gravity</translation>
    </message>
    <message>
        <source>Pola:</source>
        <translation>Fields:</translation>
    </message>
    <message>
        <source>Klawisze:</source>
        <translation>Keys:</translation>
    </message>
    <message>
        <source>przeciągnięcie po rysunku</source>
        <translation>drag on the picture</translation>
    </message>
    <message>
        <source>obraca widok o całe stopnie: w poziomie wokół pionowej osi ekranu (rot OY), w pionie wokół poziomej (rot OX)</source>
        <translation>turns the view by whole degrees: across about the screen&apos;s vertical axis (rot OY), up and down about its horizontal axis (rot OX)</translation>
    </message>
    <message>
        <source>kółko myszy</source>
        <translation>mouse wheel</translation>
    </message>
    <message>
        <source>przybliża lub oddala: obszar obserwacji i oddalenie razem</source>
        <translation>zooms in or out: the observed area and the distance together</translation>
    </message>
    <message>
        <source>dwuklik na rysunku</source>
        <translation>double click on the picture</translation>
    </message>
    <message>
        <source>przywraca widok, z którym zrobiono ruch</source>
        <translation>restores the view the run was made with</translation>
    </message>
    <message>
        <source>prawy przycisk na rysunku</source>
        <translation>right click on the picture</translation>
    </message>
    <message>
        <source>menu: zapis obrazu jako PNG lub śladów jako SVG, kopia obrazu, każde ciało w swoim kolorze, widok z ruchu</source>
        <translation>the menu: save the picture as PNG or the trails as SVG, copy the picture, each body in its own colour, the run&apos;s view</translation>
    </message>
    <message>
        <source>plik .ssf upuszczony na okno</source>
        <translation>a .ssf file dropped on the window</translation>
    </message>
    <message>
        <source>wczytuje system, jak Wczytaj System</source>
        <translation>loads the system, as Load System does</translation>
    </message>
    <message>
        <source>Enter w tabeli ciał</source>
        <translation>Enter in the body table</translation>
    </message>
    <message>
        <source>zapisuje komórkę i przechodzi do następnego wiersza</source>
        <translation>stores the cell and moves to the next row</translation>
    </message>
    <message>
        <source>Mysz i pliki:</source>
        <translation>Mouse and files:</translation>
    </message>
</context>
<context>
    <name>vx::Messages</name>
    <message>
        <source>nie ma takiego pliku ani katalogu</source>
        <translation>No such file or directory</translation>
    </message>
    <message>
        <source>brak dostępu</source>
        <translation>Permission denied</translation>
    </message>
    <message>
        <source>operacja niedozwolona</source>
        <translation>Operation not permitted</translation>
    </message>
    <message>
        <source>to jest katalog</source>
        <translation>Is a directory</translation>
    </message>
    <message>
        <source>to nie jest katalog</source>
        <translation>Not a directory</translation>
    </message>
    <message>
        <source>brak miejsca na urządzeniu</source>
        <translation>No space left on device</translation>
    </message>
    <message>
        <source>przekroczony przydział dyskowy</source>
        <translation>Disk quota exceeded</translation>
    </message>
    <message>
        <source>system plików tylko do odczytu</source>
        <translation>Read-only file system</translation>
    </message>
    <message>
        <source>zbyt długa nazwa pliku</source>
        <translation>File name too long</translation>
    </message>
    <message>
        <source>zbyt wiele poziomów dowiązań symbolicznych</source>
        <translation>Too many levels of symbolic links</translation>
    </message>
    <message>
        <source>błąd wejścia/wyjścia</source>
        <translation>Input/output error</translation>
    </message>
    <message>
        <source>plik jest za duży</source>
        <translation>File too large</translation>
    </message>
    <message>
        <source>zbyt wiele otwartych plików</source>
        <translation>Too many open files</translation>
    </message>
    <message>
        <source>urządzenie lub zasób zajęty</source>
        <translation>Device or resource busy</translation>
    </message>
    <message>
        <source>%1 (komunikat systemu)</source>
        <translation>%1</translation>
    </message>
    <message>
        <source>masa</source>
        <translation>the mass</translation>
    </message>
    <message>
        <source>wersja</source>
        <translation>the version</translation>
    </message>
    <message>
        <source>liczba ciał</source>
        <translation>the body count</translation>
    </message>
    <message>
        <source>pole zarezerwowane</source>
        <translation>the reserved field</translation>
    </message>
    <message>
        <source>wartość</source>
        <translation>the value</translation>
    </message>
    <message>
        <source>nie można otworzyć: %1</source>
        <translation>cannot open: %1</translation>
    </message>
    <message>
        <source>nie można odczytać: %1</source>
        <translation>cannot read: %1</translation>
    </message>
    <message>
        <source>nie można zapisać: %1</source>
        <translation>cannot save: %1</translation>
    </message>
    <message>
        <source>nie można pisać: %1</source>
        <translation>cannot write: %1</translation>
    </message>
    <message>
        <source>liczba rzeczywista</source>
        <translation>a real</translation>
    </message>
    <message>
        <source>liczba całkowita</source>
        <translation>an integer</translation>
    </message>
    <message>
        <source>%1 ciała %2</source>
        <translation>%1 of body %2</translation>
    </message>
    <message>
        <source>%1: oczekiwana %2</source>
        <translation>expected %2 for %1</translation>
    </message>
    <message>
        <source>oczekiwany koniec pliku po wierszu widoku</source>
        <translation>expected the end of the file after the view line</translation>
    </message>
    <message>
        <source>koniec pliku</source>
        <translation>the end of the file</translation>
    </message>
    <message>
        <source>wiersz %1: %2, znaleziono %3</source>
        <translation>line %1: %2, found %3</translation>
    </message>
    <message>
        <source>plik z systemem ma najwyżej %1 MiB</source>
        <translation>a system file holds at most %1 MiB</translation>
    </message>
    <message>
        <source>to nie jest zwykły plik</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>plik jest tylko do odczytu</source>
        <translation>the file is read-only</translation>
    </message>
    <message>
        <source>brak pamięci dla kodera PNG</source>
        <translation>out of memory for the PNG encoder</translation>
    </message>
    <message>
        <source>Brak pamięci</source>
        <translation>Out of memory</translation>
    </message>
    <message>
        <source>Ruch nie może się skończyć: krok czasowy jest ujemny, a iloczyn kroku i ilości kroków dodatni</source>
        <translation>The run cannot end: the time step is negative while dt * steps is positive</translation>
    </message>
    <message>
        <source>Ruch nie może się skończyć: ilość kroków jest nieskończona</source>
        <translation>The run cannot end: the number of steps is infinite</translation>
    </message>
    <message>
        <source>Ruch nie może się skończyć: krok czasowy poniżej 1 s przy ponad 2^63 krokach</source>
        <translation>The run cannot end: a time step below 1 s with more than 2^63 steps</translation>
    </message>
    <message>
        <source>Nieznany błąd</source>
        <translation>Unknown error</translation>
    </message>
</context>
<context>
    <name>vx::EnergyChartDialog</name>
    <message>
        <source>Energia w czasie</source>
        <translation>Energy over time</translation>
    </message>
    <message>
        <source>czas (s)</source>
        <translation>time (s)</translation>
    </message>
    <message>
        <source>względny dryf energii</source>
        <translation>relative energy drift</translation>
    </message>
</context>
<context>
    <name>vx::PictureMenu</name>
    <message>
        <source>Energia w czasie…</source>
        <translation>Energy over time…</translation>
    </message>
    <message>
        <source>Zapisz obraz jako PNG…</source>
        <translation>Save the picture as PNG…</translation>
    </message>
    <message>
        <source>Zapisz ślady jako SVG…</source>
        <translation>Save the trails as SVG…</translation>
    </message>
    <message>
        <source>Kopiuj obraz</source>
        <translation>Copy the picture</translation>
    </message>
    <message>
        <source>Każde ciało w swoim kolorze</source>
        <translation>Each body in its own colour</translation>
    </message>
    <message>
        <source>Przywróć widok z ruchu</source>
        <translation>Restore the run&apos;s view</translation>
    </message>
    <message>
        <source>Zapisz obraz do pliku</source>
        <translation>Save the picture to a file</translation>
    </message>
    <message>
        <source>Obrazy PNG (*.png)</source>
        <translation>PNG images (*.png)</translation>
    </message>
    <message>
        <source>Zapisz ślady do pliku</source>
        <translation>Save the trails to a file</translation>
    </message>
    <message>
        <source>Rysunki SVG (*.svg)</source>
        <translation>SVG drawings (*.svg)</translation>
    </message>
    <message>
        <source>Ruch za długi, by go zachować: kolory i SVG tylko dla krótszego ruchu lub w vexorbia-cli</source>
        <translation>Too long to keep: colours and SVG need a shorter run, or vexorbia-cli</translation>
    </message>
</context>
<context>
    <name>vx::Tf_dane</name>
    <message>
        <source>Parametry początkowe układu</source>
        <translation>Initial parameters of the system</translation>
    </message>
    <message>
        <source>Podaj dla każdego ciała jego masę, początkowe współrzędne położenia i prędkość początkową</source>
        <translation>Enter each body&apos;s mass, its initial position coordinates and its initial velocity</translation>
    </message>
    <message>
        <source>masa</source>
        <translation>mass</translation>
    </message>
    <message>
        <source>x</source>
        <translation>x</translation>
    </message>
    <message>
        <source>y</source>
        <translation>y</translation>
    </message>
    <message>
        <source>z</source>
        <translation>z</translation>
    </message>
    <message>
        <source>Vx</source>
        <translation>Vx</translation>
    </message>
    <message>
        <source>Vy</source>
        <translation>Vy</translation>
    </message>
    <message>
        <source>Vz</source>
        <translation>Vz</translation>
    </message>
</context>
<context>
    <name>vx::Tf_lp</name>
    <message>
        <source>Uprzejmie proszę...</source>
        <translation>System settings</translation>
    </message>
    <message>
        <source>Podaj liczbę ciał</source>
        <translation>Body count</translation>
    </message>
    <message>
        <source>Ilość kroków</source>
        <translation>Step count</translation>
    </message>
    <message>
        <source>Krok czasowy</source>
        <translation>Time step</translation>
    </message>
</context>
<context>
    <name>vx::Tf_main</name>
    <message>
        <source>symulacja ruchu ciał pod wpływem grawitacji</source>
        <translation>simulation of bodies moving under gravity</translation>
    </message>
    <message>
        <source>Ustawienia</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Zapuść w ruch!</source>
        <translation>Set in motion!</translation>
    </message>
    <message>
        <source>Przerwij ruch</source>
        <translation>Stop the motion</translation>
    </message>
    <message>
        <source>Wczytaj System</source>
        <translation>Load System</translation>
    </message>
    <message>
        <source>Zapisz System</source>
        <translation>Save System</translation>
    </message>
    <message>
        <source>Pomoc</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Zakończ</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>obszar obserwacji</source>
        <translation>observed area</translation>
    </message>
    <message>
        <source>oddalenie</source>
        <translation>distance</translation>
    </message>
    <message>
        <source>rot OY</source>
        <translation>rot OY</translation>
    </message>
    <message>
        <source>rot OZ</source>
        <translation>rot OZ</translation>
    </message>
    <message>
        <source>rot OX</source>
        <translation>rot OX</translation>
    </message>
    <message>
        <source>Pliki z systemami (*.ssf)</source>
        <translation>System files (*.ssf)</translation>
    </message>
    <message>
        <source>Wybierz plik z systemem do otwarcia</source>
        <translation>Choose a system file to open</translation>
    </message>
    <message>
        <source>Zapisz System do pliku</source>
        <translation>Save System to a file</translation>
    </message>
    <message>
        <source>Przerwij</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>kroki: %1</source>
        <translation>steps: %1</translation>
    </message>
    <message>
        <source>zostało ok. %1 s</source>
        <translation>about %1 s left</translation>
    </message>
</context>
<context>
    <name>vx::place</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
</TS>
