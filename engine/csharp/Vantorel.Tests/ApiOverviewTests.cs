using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Reflection;
using Xunit;

namespace Vantorel.Tests;

/// <summary>The README's API overview names every public type and member of the game API, so it cannot fall behind.</summary>
public sealed class ApiOverviewTests
{
    private static string Overview()
    {
        string readme = File.ReadAllText(Path.Combine(TestPaths.SamplesFolder, "..", "README.md"));
        int start = readme.IndexOf("\n## API overview\n", StringComparison.Ordinal);
        Assert.True(start >= 0, "README.md has no \"## API overview\" section");
        int end = readme.IndexOf("\n## ", start + 1, StringComparison.Ordinal);
        return end < 0 ? readme[start..] : readme[start..end];
    }

    /// <summary>How the overview may write a member: `Type.Member`, or `Member` in its type's row group, or `Type(` for a constructor.</summary>
    private static string[] Spellings(Type type, MemberInfo member) => member switch
    {
        ConstructorInfo => new[] { $"`{type.Name}(" },
        MethodInfo { Name: "op_Equality" } => new[] { "`==`" },
        MethodInfo { Name: "op_Inequality" } => new[] { "`!=`" },
        _ => new[] { $"`{type.Name}.{member.Name}`", $"`{type.Name}.{member.Name}(", $"`{member.Name}`" },
    };

    [Fact]
    public void EveryPublicTypeAndMemberHasALine()
    {
        string overview = Overview();
        var missing = new List<string>();
        const BindingFlags declared = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Static | BindingFlags.Instance | BindingFlags.DeclaredOnly;
        Type[] types = typeof(Game).Assembly.GetExportedTypes();
        Assert.Contains(typeof(Graphics), types);
        foreach (Type type in types)
        {
            if (!overview.Contains($"| `{type.Name}` |", StringComparison.Ordinal))
            {
                missing.Add(type.Name);
            }

            if (type.IsEnum)
            {
                continue; // its values are listed by kind in the type's own row
            }

            foreach (MemberInfo member in type.GetMembers(declared))
            {
                bool visible = member switch
                {
                    // Accessors come with their property; constructors and operators are special names of their own.
                    MethodBase method => (method.IsPublic || method.IsFamily || method.IsFamilyOrAssembly)
                        && (!method.IsSpecialName || method is ConstructorInfo || method.Name is "op_Equality" or "op_Inequality"),
                    PropertyInfo property => property.GetMethod is { } get && (get.IsPublic || get.IsFamily),
                    FieldInfo field => field.IsPublic || field.IsFamily,
                    _ => false,
                };
                if (visible && !Spellings(type, member).Any(spelling => overview.Contains(spelling, StringComparison.Ordinal)))
                {
                    missing.Add($"{type.Name}.{member.Name}");
                }
            }
        }

        Assert.Empty(missing);
    }
}
