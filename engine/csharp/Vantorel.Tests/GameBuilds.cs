using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using Microsoft.CodeAnalysis;
using Microsoft.CodeAnalysis.CSharp;

namespace Vantorel.Tests;

/// <summary>Compiles small games in memory, as a build of a running game would produce them.</summary>
internal static class GameBuilds
{
    private static readonly Lazy<MetadataReference[]> Framework = new(() =>
        ((string)AppContext.GetData("TRUSTED_PLATFORM_ASSEMBLIES")!)
            .Split(Path.PathSeparator, StringSplitOptions.RemoveEmptyEntries)
            .Where(path => Path.GetFileName(path) is var name && (name.StartsWith("System.", StringComparison.Ordinal) || name is "mscorlib.dll" or "netstandard.dll"))
            .Select(path => (MetadataReference)MetadataReference.CreateFromFile(path))
            .Append(MetadataReference.CreateFromFile(typeof(Game).Assembly.Location))
            .ToArray());

    /// <summary>The image of a class library built from <paramref name="source"/>; fails the test on a compile error.</summary>
    public static byte[] Compile(string assemblyName, string source, params byte[][] references)
    {
        var compilation = CSharpCompilation.Create(
            assemblyName,
            new[] { CSharpSyntaxTree.ParseText(source) },
            Framework.Value.Concat(references.Select(image => (MetadataReference)MetadataReference.CreateFromImage(image))),
            new CSharpCompilationOptions(OutputKind.DynamicallyLinkedLibrary, nullableContextOptions: NullableContextOptions.Disable));
        using var image = new MemoryStream();
        var result = compilation.Emit(image);
        if (!result.Success)
        {
            throw new InvalidOperationException("The test game did not compile:\n" + string.Join("\n", result.Diagnostics.Where(d => d.Severity == DiagnosticSeverity.Error)));
        }

        return image.ToArray();
    }

    /// <summary>
    /// Version <paramref name="version"/> of the game ReloadGame.Main: it logs its Start and Shutdown
    /// and draws one rectangle per frame at x = version. The other arguments are statements put
    /// into its constructor and Start, and extra members.
    /// </summary>
    public static byte[] Game(int version, string constructor = "", string start = "", string members = "", string interfaces = "",
        string className = "Main", string update = "", string x = "", params byte[][] references) =>
        Compile("ReloadGame", $$"""
            using System;
            using System.Linq;
            using System.Runtime.Loader;
            using Vantorel;

            namespace ReloadGame
            {
                public sealed class {{className}} : Game{{interfaces}}
                {
                    private int frames;

                    public {{className}}() { {{constructor}} }

                    protected override void Start() { Log.Info("start v{{version}}"); {{start}} }

                    protected override void Update(float deltaSeconds)
                    {
                        frames++;
                        Graphics.FillRect({{(x.Length == 0 ? version.ToString() : x)}}, 0, 1, 1, Color.White);
                        {{update}}
                    }

                    protected override void Shutdown() => Log.Info("shutdown v{{version}}");

                    {{members}}
                }
            }
            """, references);
}
