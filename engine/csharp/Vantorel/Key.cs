namespace Vantorel;

/// <summary>
/// A keyboard key. The values are the Windows virtual-key codes that the engine sends every frame,
/// so <c>(int)Key.A</c> is 65 and <c>(int)Key.Enter</c> is 13. Keys without a name here can still be
/// tested by casting their code: <c>Input.IsKeyDown((Key)0xBA)</c>.
/// </summary>
/// <remarks>Alt and keys pressed with Alt held are system keys on Windows and are not reported.</remarks>
public enum Key
{
    /// <summary>No key.</summary>
    None = 0,

    /// <summary>The Backspace key.</summary>
    Back = 8,

    /// <summary>The Tab key.</summary>
    Tab = 9,

    /// <summary>The Clear key (keypad 5 with Num Lock off).</summary>
    Clear = 12,

    /// <summary>The Enter (Return) key.</summary>
    Enter = 13,

    /// <summary>Either Shift key; the engine does not tell left from right.</summary>
    Shift = 16,

    /// <summary>Either Ctrl key; the engine does not tell left from right.</summary>
    Control = 17,

    /// <summary>The Pause key.</summary>
    Pause = 19,

    /// <summary>The Caps Lock key.</summary>
    CapsLock = 20,

    /// <summary>The Esc key.</summary>
    Escape = 27,

    /// <summary>The space bar.</summary>
    Space = 32,

    /// <summary>The Page Up key.</summary>
    PageUp = 33,

    /// <summary>The Page Down key.</summary>
    PageDown = 34,

    /// <summary>The End key.</summary>
    End = 35,

    /// <summary>The Home key.</summary>
    Home = 36,

    /// <summary>The left arrow key.</summary>
    Left = 37,

    /// <summary>The up arrow key.</summary>
    Up = 38,

    /// <summary>The right arrow key.</summary>
    Right = 39,

    /// <summary>The down arrow key.</summary>
    Down = 40,

    /// <summary>The Print Screen key.</summary>
    PrintScreen = 44,

    /// <summary>The Insert key.</summary>
    Insert = 45,

    /// <summary>The Delete key.</summary>
    Delete = 46,

    /// <summary>The 0 key on the main keyboard.</summary>
    D0 = 48,

    /// <summary>The 1 key on the main keyboard.</summary>
    D1 = 49,

    /// <summary>The 2 key on the main keyboard.</summary>
    D2 = 50,

    /// <summary>The 3 key on the main keyboard.</summary>
    D3 = 51,

    /// <summary>The 4 key on the main keyboard.</summary>
    D4 = 52,

    /// <summary>The 5 key on the main keyboard.</summary>
    D5 = 53,

    /// <summary>The 6 key on the main keyboard.</summary>
    D6 = 54,

    /// <summary>The 7 key on the main keyboard.</summary>
    D7 = 55,

    /// <summary>The 8 key on the main keyboard.</summary>
    D8 = 56,

    /// <summary>The 9 key on the main keyboard.</summary>
    D9 = 57,

    /// <summary>The A key.</summary>
    A = 65,

    /// <summary>The B key.</summary>
    B = 66,

    /// <summary>The C key.</summary>
    C = 67,

    /// <summary>The D key.</summary>
    D = 68,

    /// <summary>The E key.</summary>
    E = 69,

    /// <summary>The F key.</summary>
    F = 70,

    /// <summary>The G key.</summary>
    G = 71,

    /// <summary>The H key.</summary>
    H = 72,

    /// <summary>The I key.</summary>
    I = 73,

    /// <summary>The J key.</summary>
    J = 74,

    /// <summary>The K key.</summary>
    K = 75,

    /// <summary>The L key.</summary>
    L = 76,

    /// <summary>The M key.</summary>
    M = 77,

    /// <summary>The N key.</summary>
    N = 78,

    /// <summary>The O key.</summary>
    O = 79,

    /// <summary>The P key.</summary>
    P = 80,

    /// <summary>The Q key.</summary>
    Q = 81,

    /// <summary>The R key.</summary>
    R = 82,

    /// <summary>The S key.</summary>
    S = 83,

    /// <summary>The T key.</summary>
    T = 84,

    /// <summary>The U key.</summary>
    U = 85,

    /// <summary>The V key.</summary>
    V = 86,

    /// <summary>The W key.</summary>
    W = 87,

    /// <summary>The X key.</summary>
    X = 88,

    /// <summary>The Y key.</summary>
    Y = 89,

    /// <summary>The Z key.</summary>
    Z = 90,

    /// <summary>The left Windows (Super) key.</summary>
    LeftWindows = 91,

    /// <summary>The right Windows (Super) key.</summary>
    RightWindows = 92,

    /// <summary>The Menu (Applications) key.</summary>
    Apps = 93,

    /// <summary>The 0 key on the numeric keypad.</summary>
    NumPad0 = 96,

    /// <summary>The 1 key on the numeric keypad.</summary>
    NumPad1 = 97,

    /// <summary>The 2 key on the numeric keypad.</summary>
    NumPad2 = 98,

    /// <summary>The 3 key on the numeric keypad.</summary>
    NumPad3 = 99,

    /// <summary>The 4 key on the numeric keypad.</summary>
    NumPad4 = 100,

    /// <summary>The 5 key on the numeric keypad.</summary>
    NumPad5 = 101,

    /// <summary>The 6 key on the numeric keypad.</summary>
    NumPad6 = 102,

    /// <summary>The 7 key on the numeric keypad.</summary>
    NumPad7 = 103,

    /// <summary>The 8 key on the numeric keypad.</summary>
    NumPad8 = 104,

    /// <summary>The 9 key on the numeric keypad.</summary>
    NumPad9 = 105,

    /// <summary>The keypad * key.</summary>
    Multiply = 106,

    /// <summary>The keypad + key.</summary>
    Add = 107,

    /// <summary>The keypad separator key.</summary>
    Separator = 108,

    /// <summary>The keypad - key.</summary>
    Subtract = 109,

    /// <summary>The keypad decimal point key.</summary>
    Decimal = 110,

    /// <summary>The keypad / key.</summary>
    Divide = 111,

    /// <summary>The F1 key.</summary>
    F1 = 112,

    /// <summary>The F2 key.</summary>
    F2 = 113,

    /// <summary>The F3 key.</summary>
    F3 = 114,

    /// <summary>The F4 key.</summary>
    F4 = 115,

    /// <summary>The F5 key.</summary>
    F5 = 116,

    /// <summary>The F6 key.</summary>
    F6 = 117,

    /// <summary>The F7 key.</summary>
    F7 = 118,

    /// <summary>The F8 key.</summary>
    F8 = 119,

    /// <summary>The F9 key.</summary>
    F9 = 120,

    /// <summary>The F10 key. Windows treats it as a system key, so it may never be reported as down.</summary>
    F10 = 121,

    /// <summary>The F11 key.</summary>
    F11 = 122,

    /// <summary>The F12 key.</summary>
    F12 = 123,

    /// <summary>The F13 key.</summary>
    F13 = 124,

    /// <summary>The F14 key.</summary>
    F14 = 125,

    /// <summary>The F15 key.</summary>
    F15 = 126,

    /// <summary>The F16 key.</summary>
    F16 = 127,

    /// <summary>The F17 key.</summary>
    F17 = 128,

    /// <summary>The F18 key.</summary>
    F18 = 129,

    /// <summary>The F19 key.</summary>
    F19 = 130,

    /// <summary>The F20 key.</summary>
    F20 = 131,

    /// <summary>The F21 key.</summary>
    F21 = 132,

    /// <summary>The F22 key.</summary>
    F22 = 133,

    /// <summary>The F23 key.</summary>
    F23 = 134,

    /// <summary>The F24 key.</summary>
    F24 = 135,

    /// <summary>The Num Lock key.</summary>
    NumLock = 144,

    /// <summary>The Scroll Lock key.</summary>
    Scroll = 145,

    /// <summary>The ;: key on a US keyboard.</summary>
    OemSemicolon = 186,

    /// <summary>The =+ key on any keyboard.</summary>
    OemPlus = 187,

    /// <summary>The ,&lt; key on any keyboard.</summary>
    OemComma = 188,

    /// <summary>The -_ key on any keyboard.</summary>
    OemMinus = 189,

    /// <summary>The .&gt; key on any keyboard.</summary>
    OemPeriod = 190,

    /// <summary>The /? key on a US keyboard.</summary>
    OemQuestion = 191,

    /// <summary>The `~ key on a US keyboard.</summary>
    OemTilde = 192,

    /// <summary>The [{ key on a US keyboard.</summary>
    OemOpenBrackets = 219,

    /// <summary>The \| key on a US keyboard.</summary>
    OemPipe = 220,

    /// <summary>The ]} key on a US keyboard.</summary>
    OemCloseBrackets = 221,

    /// <summary>The '&quot; key on a US keyboard.</summary>
    OemQuotes = 222,

    /// <summary>The extra \| key next to left Shift on a 102-key keyboard.</summary>
    OemBackslash = 226,
}
